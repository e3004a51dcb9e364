/*
 * Calls CDeviceManager's per-device operations against simulated recorders and a simulated camera,
 * checking both the value returned and what arrived at the other end. Cases() builds an ordered
 * table of operations: one test runs it without a registry, with wrong ids and without a session,
 * then once more after the login. Rows depend on earlier rows and share the fixture's buffers, so
 * their order is part of the test. The live tests hand a FrameCounter to the stream callback and
 * wait on its counts. To prove that a stopped recorder stream stays silent, they let a second
 * stream deliver ten more pictures and compare counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RecorderFixture.h"
#include "corvane/AudioCodec.h"
#include "corvane/DvrConfig.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/CameraServer.h"

namespace {

using devsim::ConnectionKind;
using namespace CORVANE;

// Frame callback target for the live tests. The counters are atomic because they grow while the
// test thread polls them. The object is passed as the raw user pointer, so it must outlive the
// stream that was opened with it.
struct FrameCounter {
    std::atomic<int> frames{0};
    std::atomic<int> videoFormats{0};
    std::atomic<int> annexBVideo{0};
    std::atomic<int> wrongHandle{0};
    // Stays 0 until the test stores the handle that LivePlay returned. Frames may arrive before
    // that call returns, and those cannot be checked against a handle yet.
    std::atomic<int> playHandle{0};

    static void OnFrame(int handle, _corvane_frame_info info, const char* data, void* user) {
        auto* counter = static_cast<FrameCounter*>(user);
        // With 0 the handle check is skipped, so early frames are counted as frames but not as
        // wrong ones.
        if (counter->playHandle.load() != 0 && handle != counter->playHandle.load()) {
            ++counter->wrongHandle;
        }
        ++counter->frames;
        if (info.frameType == corvane::REC_FRAME_VIDEO_FORMAT) {
            ++counter->videoFormats;
        }
        // Counts pictures that begin with the four-byte Annex B start code 00 00 00 01. The length
        // is tested first, so a frame shorter than four bytes is not read past its end.
        if (info.frameType == corvane::REC_FRAME_VIDEO && info.dataLength >= 4 && data[0] == 0 &&
            data[1] == 0 && data[2] == 0 && data[3] == 1) {
            ++counter->annexBVideo;
        }
    }
};

// One gateway operation: how it is called, its failure value, and what it must give for a
// logged-in recorder.
struct GatewayCase {
    const char* name;
    // Expected when there is no registry, when the id is unknown and when the id belongs to a
    // region. It also holds for a device without a session, unless failureWithoutSession says
    // otherwise.
    int failure;
    std::function<int(CDeviceManager&, std::int32_t)> call;
    // Gets the device id besides the result, so that a check can close what its call opened, as
    // the playback and download rows do.
    std::function<void(int result, std::int32_t deviceId)> checkLoggedIn;
    // Lets a row expect another value for a known device that is not logged in. StopLivePlay uses
    // it: -1 for an unknown id, but 0 for a device without a session.
    int failureWithoutSession = kSameFailure;

    // Marker for "not given", so it must not equal a real failure value of a row; the table's are
    // between -3 and 0. The default initializer above may name it before its declaration, because
    // such initializers see the complete class.
    static constexpr int kSameFailure = 0x7FFFFFFF;
    int NoSessionFailure() const {
        return failureWithoutSession == kSameFailure ? failure : failureWithoutSession;
    }
};

// Holds what the table's lambdas write to and read from. They capture this or pointers into it, so
// buffers filled by one row are still there for a later row or for the row's own check.
class DeviceGateway : public RecorderFixture {
protected:
    // The returned rows refer to the fixture and must not outlive it. recorder_ has to be set
    // before the rows are called, since FirstFile and some of the checks dereference it.
    std::vector<GatewayCase> Cases();
    // The first file of channel 0 on the recorder's disks, as a file operation names it.
    _corvane_rec_file FirstFile();
    std::vector<std::uint8_t> ALawFormat();

    // Shared by the configuration rows: GetDvrConfig fills it, SetDvrConfig sends its first bytes
    // back, and GetIpcConfig later overwrites its start.
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(64 * 1024);
    // FindDvrLog is given no length, so the buffer has room for kMaxLogEntries whole entries.
    char logResults_[corvane::kMaxLogEntries * corvane::kLogEntryBytes] = {};
    char diskInfo_[corvane::kDiskInfoBytes] = {};
    char formatStatus_[corvane::kFormatStatusBytes] = {};
    _corvane_deviceinfo info_{};
    std::uint32_t levels_[5] = {};
    devsim::RecorderServer* recorder_ = nullptr;
    // Remembers which file the DeleteRecFile row named, so that its check can compare it with the
    // file that comes first afterwards.
    _corvane_rec_file deletedFile_{};
};

// Asks the simulator's model directly instead of searching through the gateway, so it also works
// in the passes without a session. The size and kind fields stay zero; channel and times are what
// the file rows go by.
_corvane_rec_file DeviceGateway::FirstFile() {
    _corvane_rec_file file{};
    // The upper bound 2^40 is about 1.1 trillion seconds, far above the 4,294,967,295 that a
    // 32-bit time can hold, so no recording falls outside the range.
    std::vector<devsim::RecordFile> files =
        recorder_->Model().Recordings().FindFiles(0, 0, std::int64_t{1} << 40);
    if (!files.empty()) {
        file.channel = 0;
        CDeviceManager::UnixTimeToDdTime(static_cast<std::uint32_t>(files[0].start), file.start);
        CDeviceManager::UnixTimeToDdTime(static_cast<std::uint32_t>(files[0].end), file.end);
    }
    // With nothing recorded on channel 0 this is the zeroed record, not an error.
    return file;
}

// Gives the format as raw bytes, the form in which the codec calls take it.
std::vector<std::uint8_t> DeviceGateway::ALawFormat() {
    std::vector<std::uint8_t> format(corvane::kWaveFormatBytes);
    corvane::WriteWaveFormat(corvane::MakeALawFormat(), format.data(), format.size());
    return format;
}

// Rows run from top to bottom on one device. Reordering breaks pairs such as GetConfigFile before
// SetConfigFile, FormatHardDisk before its status, LockFile before UnlockFile before
// DeleteRecFile, and StartVoiceCom before VoiceComSendData and StopVoiceCom.
std::vector<GatewayCase> DeviceGateway::Cases() {
    // Builds a check for a fixed value. The inner lambda captures expected by copy, because the
    // parameter is gone by the time the check runs.
    auto expectEq = [](int expected) {
        return [expected](int result, std::int32_t) { EXPECT_EQ(result, expected); };
    };
    auto positive = [](int result, std::int32_t) { EXPECT_GT(result, 0); };
    // A local of this function, so the two rows using it capture it by copy; a reference would
    // dangle once the table is returned.
    std::string configFile = folder_.Folder() + "/recorder.cfg";
    std::uint32_t systemItemBytes = 52;  // DVR_CFG_SYSTEM: one item
    // Capturing this pointer by value gives the video effect rows the fixture's array without
    // capturing this. It stays valid as long as the fixture does.
    std::uint32_t* l = levels_;

    return {
        {"GetDeviceHandle", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.GetDeviceHandle(id); }, positive},
        {"GetLoginId", -1, [](CDeviceManager& m, std::int32_t id) { return m.GetLoginId(id); },
         positive},
        {"GetDeviceType", 0, [](CDeviceManager& m, std::int32_t id) { return m.GetDeviceType(id); },
         expectEq(CORVANE_DEVICE_RECORDER)},
        {"GetDeviceStatus", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.GetDeviceStatus(id); }, expectEq(1)},
        {"GetDeviceInfo", 0,
         [this](CDeviceManager& m, std::int32_t id) { return m.GetDeviceInfo(id, &info_); },
         [this](int result, std::int32_t) {
             // The result alone would not show that info_ was filled, so the name in it is
             // compared with the one the simulated recorder was started with.
             EXPECT_EQ(result, 1);
             EXPECT_STREQ(info_.deviceName, recorder_->Model().Options().name.c_str());
         }},
        {"EnterDvrConfig", -2,
         [](CDeviceManager& m, std::int32_t id) { return m.EnterDvrConfig(id); }, expectEq(1)},
        {"GetDvrConfig", -2,
         [this](CDeviceManager& m, std::int32_t id) {
             // Index 0 asks for a single item, hence 52 bytes. Index -1, used in the whole-block
             // test below, brings a header and the items of all channels.
             return m.GetDvrConfig(id, corvane::DVR_CFG_SYSTEM, 0, block_.data(),
                                   static_cast<std::uint32_t>(block_.size()), 0);
         },
         expectEq(static_cast<int>(systemItemBytes))},
        {"GetDvrConfig of an unknown id", -2,
         [this](CDeviceManager& m, std::int32_t id) {
             // With a session the answer to an id the recorder does not have is 0, which keeps it
             // apart from the -2 that means there was nobody to ask.
             return m.GetDvrConfig(id, 0xFFF0, -1, block_.data(),
                                   static_cast<std::uint32_t>(block_.size()), 0);
         },
         expectEq(0)},
        {"SetDvrConfig", 0,
         [this, systemItemBytes](CDeviceManager& m, std::int32_t id) {
             // Sends back the 52 bytes that the GetDvrConfig row read two rows earlier.
             return m.SetDvrConfig(id, corvane::DVR_CFG_SYSTEM, 0, block_.data(), systemItemBytes);
         },
         expectEq(1)},
        {"SetDvrConfig refused", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             // Three bytes are not the 52 of a whole item, so the write is refused.
             return m.SetDvrConfig(id, corvane::DVR_CFG_SYSTEM, 0, block_.data(), 3);
         },
         expectEq(0)},
        {"ExitDvrConfig", 0, [](CDeviceManager& m, std::int32_t id) { return m.ExitDvrConfig(id); },
         expectEq(1)},
        {"SetIpcConfig", -2,
         [](CDeviceManager& m, std::int32_t id) {
             // Five letters and the terminator make 6 bytes. sizeof sends the terminator too, so
             // the GetIpcConfig row reads back a complete string.
             const char value[6] = "block";
             return m.SetIpcConfig(id, 0x2001, value, sizeof(value));
         },
         expectEq(1)},
        {"GetIpcConfig", -2,
         [this](CDeviceManager& m, std::int32_t id) {
             return m.GetIpcConfig(id, 0x2001, block_.data(),
                                   static_cast<std::uint32_t>(block_.size()));
         },
         [this](int result, std::int32_t) {
             // 6 is the number of bytes the row before stored, terminator included, which is also
             // what makes the string comparison valid.
             EXPECT_EQ(result, 6);
             EXPECT_STREQ(reinterpret_cast<const char*>(block_.data()), "block");
         }},
        {"GetCameraTime", 0,
         [](CDeviceManager& m, std::int32_t id) {
             CameraTime time{};
             return m.GetCameraTime(id, &time);
         },
         expectEq(0)},  // recorders have no camera clock; cameras come with their library
        {"SetCameraTime", 0,
         [](CDeviceManager& m, std::int32_t id) {
             return m.SetCameraTime(id, CameraTime{2024, 5, 6, 7, 8, 9});
         },
         expectEq(0)},
        {"SyncTime", -1,
         [](CDeviceManager& m, std::int32_t id) {
             // The name sits in a fixed-size field whose remaining bytes the initializer sets to
             // zero, and the whole field is sent, not just the text.
             char server[corvane::kTimeServerBytes] = "time.example.test";
             return m.SyncTime(id, server, sizeof(server));
         },
         [this](int result, std::int32_t) {
             // Success is checked on both sides: the gateway's 1, and the name as the recorder
             // received it without its padding.
             EXPECT_EQ(result, 1);
             EXPECT_EQ(recorder_->Model().LastTimeServer(), "time.example.test");
         }},
        {"ChangeTime", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.ChangeTime(id, 1700000000); },
         expectEq(1)},
        {"ModifyPassword with a wrong old password", -1,
         [](CDeviceManager& m, std::int32_t id) {
             // The old password starts at offset 0 and the new one at offset 36. Zero-filling the
             // record terminates both strings and clears the space between them.
             char record[corvane::kPasswordChangeBytes] = {};
             std::strcpy(record, "not the password");
             std::strcpy(record + 36, "new");
             return m.ModifyPassword(id, corvane::DVR_CFG_USERS, -1, record, sizeof(record));
         },
         expectEq(13)},
        {"FindDvrLog", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             char condition[corvane::kLogConditionBytes] = {};
             return m.FindDvrLog(id, condition, logResults_);
         },
         positive},  // the recorder logged the login at least
        {"GetHardDiskInfo", 0,
         [this](CDeviceManager& m, std::int32_t id) { return m.GetHardDiskInfo(id, diskInfo_); },
         expectEq(1)},
        {"FormatHardDisk", 0,
         [](CDeviceManager& m, std::int32_t id) {
             char record[corvane::kDiskFormatBytes] = {};
             return m.FormatHardDisk(id, record);
         },
         expectEq(0)},  // 0: the format started
        {"GetHardDiskFormatStatus", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             return m.GetHardDiskFormatStatus(id, formatStatus_);
         },
         [](int result, std::int32_t) {
             // How far the format started by the row before has got depends on timing, so a range
             // is accepted instead of one value.
             EXPECT_GE(result, 0);
             EXPECT_LE(result, 100);
         }},
        {"GetConfigFile", 0,
         [configFile](CDeviceManager& m, std::int32_t id) {
             return m.GetConfigFile(id, configFile.c_str());
         },
         expectEq(1)},
        {"SetConfigFile", 0,
         [configFile](CDeviceManager& m, std::int32_t id) {
             // Needs the file that the GetConfigFile row has just written to the same path.
             return m.SetConfigFile(id, configFile.c_str());
         },
         expectEq(1)},
        {"SetCruise", 0,
         [](CDeviceManager& m, std::int32_t id) {
             _qv_cruise_point_info points[2] = {{0, 4, 5}, {3, 8, 10}};
             return m.SetCruise(id, 1, 2, points, 2);
         },
         expectEq(1)},
        {"GetVideoEffect", -1,
         [l](CDeviceManager& m, std::int32_t id) {
             return m.GetVideoEffect(id, 0, &l[0], &l[1], &l[2], &l[3], &l[4]);
         },
         expectEq(1)},
        {"GetDefaultVideoEffect", -1,
         [l](CDeviceManager& m, std::int32_t id) {
             return m.GetDefaultVideoEffect(id, &l[0], &l[1], &l[2], &l[3], &l[4]);
         },
         expectEq(1)},
        {"SetVideoEffect", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.SetVideoEffect(id, 0, 1, 2, 3, 4, 5); },
         expectEq(1)},
        {"SaveVideoEffect", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.SaveVideoEffect(id, 1, 9, 8, 7, 6, 5); },
         expectEq(1)},
        {"PtzControl", -3,
         [](CDeviceManager& m, std::int32_t id) { return m.PtzControl(id, 0, 0xC001, 0, 4); },
         expectEq(0)},
        {"StartLiveRecord", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             // Records channel 0 into the fixture's folder. The recording runs on until the
             // StopLiveRecord row, which names the same channel.
             return m.StartLiveRecord(id, 0, 1, 0, 0, folder_.Folder().c_str(), "dvr");
         },
         expectEq(1)},
        {"StopLiveRecord", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.StopLiveRecord(id, 0); }, expectEq(1)},
        {"FindRecordDates", 0,
         [](CDeviceManager& m, std::int32_t id) {
             // Packs two facts into one int: 1 if the search opened, plus 10 if it found
             // something. So 11 is the full success, 1 an opened but empty search, and 0 a refused
             // one that left the list empty.
             std::vector<_qv_date_> dates;
             return int{m.FindRecordDates(id, dates)} + (dates.empty() ? 0 : 10);
         },
         expectEq(11)},  // opened, and the simulated week has dates
        {"FindRecordFiles", 0,
         [](CDeviceManager& m, std::int32_t id) {
             std::vector<RecordFileItem> files;
             // 0 to 0xFFFFFFFF spans the whole 32-bit time range, so the result does not depend on
             // which days the simulator generated.
             return int{m.FindRecordFiles(id, 0, 0, 0xFFFFFFFF, files)} + (files.empty() ? 0 : 10);
         },
         expectEq(11)},
        {"FindRecordEvents", 0,
         [](CDeviceManager& m, std::int32_t id) {
             std::vector<RecordEventItem> events;
             return int{m.FindRecordEvents(id, 1, 0xF, 0, 0xFFFFFFFF, events)} +
                    (events.empty() ? 0 : 10);
         },
         expectEq(11)},
        {"FindRecordTimes", 0,
         [](CDeviceManager& m, std::int32_t id) {
             std::vector<RecordTimeItem> times;
             return int{m.FindRecordTimes(id, 2, 0, 0xFFFFFFFF, times)} + (times.empty() ? 0 : 10);
         },
         expectEq(11)},
        {"LockFile", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             // The record comes from the model, so the call has a real file to name even in the
             // passes where it must fail.
             _corvane_rec_file file = FirstFile();
             return m.LockFile(id, &file, 1);
         },
         expectEq(1)},  // the SDK's 0: done
        {"UnlockFile", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             // One real file and one that does not exist. The real one is unlocked, which undoes
             // the LockFile row and lets the DeleteRecFile row succeed; the other one is the 1 in
             // the result.
             _corvane_rec_file files[2] = {FirstFile(), FirstFile()};
             // Flipping the lowest bit moves the start by one hour and keeps it valid: 8 becomes
             // 9, 9 becomes 8, and 23 becomes 22.
             files[1].start.hour ^= 1;  // no such file
             return m.UnlockFile(id, files, 2);
         },
         expectEq(1)},  // the SDK's count of files not done
        {"DeleteRecFile", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             // Stored before the call, because after a successful delete the model can no longer
             // give this record.
             deletedFile_ = FirstFile();
             return m.DeleteRecFile(id, &deletedFile_, 1);
         },
         [this](int result, std::int32_t) {
             EXPECT_EQ(result, 1);  // the SDK's 0: deleted (the unlock before freed it)
             // Asks the model again: the first file must now be another one, or the zeroed record
             // if none is left. Either way the bytes differ from those of the deleted file.
             _corvane_rec_file first = FirstFile();
             EXPECT_NE(std::memcmp(&deletedFile_, &first, sizeof(first)), 0)
                 << "the file is still there";
         }},
        {"InitAudioEncoder", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             std::vector<std::uint8_t> format = ALawFormat();
             return m.InitAudioEncoder(id, reinterpret_cast<const char*>(format.data()),
                                       static_cast<int>(format.size()));
         },
         positive},
        {"EncodeAudioFrame", 0,
         [this](CDeviceManager& m, std::int32_t id) {
             // Opens an encoder of its own, so the row does not need the handle from the row
             // before. Without a session InitAudioEncoder gives -1, and encoding with that must
             // still end in this row's 0.
             std::vector<std::uint8_t> format = ALawFormat();
             int encoder = m.InitAudioEncoder(id, reinterpret_cast<const char*>(format.data()),
                                              static_cast<int>(format.size()));
             // 3200 bytes are 1600 samples of 16 bits. A-law makes one byte of each sample, so the
             // 1600 bytes of output fit into the 1620 below.
             char pcm[3200] = {};
             char out[1620];
             int outBytes = 0;
             return m.EncodeAudioFrame(id, encoder, pcm, sizeof(pcm), out, &outBytes);
         },
         expectEq(1)},
        {"InitAudioDecoder", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             std::vector<std::uint8_t> format = ALawFormat();
             return m.InitAudioDecoder(id, reinterpret_cast<const char*>(format.data()),
                                       static_cast<int>(format.size()));
         },
         positive},
        {"DecodeAudioFrame", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             std::vector<std::uint8_t> format = ALawFormat();
             // Opened here for the same reason as the encoder above: without a session both this
             // call and the decode that follows give -1.
             int decoder = m.InitAudioDecoder(id, reinterpret_cast<const char*>(format.data()),
                                              static_cast<int>(format.size()));
             char out[3200];
             int outBytes = 0;
             // Two A-law bytes decode to two 16-bit samples, 4 bytes, so out is far larger than
             // needed.
             return m.DecodeAudioFrame(id, decoder, "\xD5\xD5", 2, out, &outBytes);
         },
         expectEq(1)},
        {"DecodeAudioFrame with an unknown decoder", -1,
         [](CDeviceManager& m, std::int32_t id) {
             char out[3200];
             int outBytes = 0;
             return m.DecodeAudioFrame(id, 424242, "\xD5\xD5", 2, out, &outBytes);
         },
         expectEq(0)},  // the SDK's refusal
        {"PlayBackByTime", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             const int channels[1] = {0};
             _corvane_rec_file file = FirstFile();
             // Plays exactly the span of an existing file, so that the range is sure to contain a
             // recording. FirstFile is asked anew because the DeleteRecFile row removed the
             // earlier first file.
             return m.PlayBackByTime(id, channels, 1, CDeviceManager::DdTimeToUnixTime(file.start),
                                     CDeviceManager::DdTimeToUnixTime(file.end));
         },
         [this](int result, std::int32_t id) {
             EXPECT_GT(result, 0);
             // The playback is open by now and has to be closed here. The check is not handed a
             // manager, so it uses manager_, the one the logged-in pass calls.
             EXPECT_EQ(manager_->StopPlayBack(id, result), 1);
         }},
        {"StopPlayBack of an unknown playback", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.StopPlayBack(id, 31337); }, expectEq(0)},
        {"PlayBackControl of an unknown playback", 0,
         [](CDeviceManager& m, std::int32_t id) {
             return m.PlayBackControl(id, 31337, CORVANE_PLAY_PAUSE, 0);
         },
         expectEq(0)},
        {"GetPlayBackOsdTime of an unknown playback", 0,
         [](CDeviceManager& m, std::int32_t id) {
             std::uint32_t seconds = 0;
             return m.GetPlayBackOsdTime(id, 31337, &seconds);
         },
         expectEq(0)},
        {"GetFileByTime", -1,
         [this](CDeviceManager& m, std::int32_t id) {
             _corvane_rec_file file = FirstFile();
             std::uint32_t start = CDeviceManager::DdTimeToUnixTime(file.start);
             // Fetches the first two seconds of an existing file into the fixture's folder.
             return m.GetFileByTime(id, 0, start, start + 2,
                                    (folder_.Folder() + "/download.avi").c_str());
         },
         [this](int result, std::int32_t id) {
             EXPECT_GT(result, 0);
             // Ends the download at once. The GetDownloadStatus row further down expects 0 and
             // relies on this.
             EXPECT_EQ(manager_->StopGetFile(id, result), 1);
         }},
        {"GetDownloadPos of an unknown download", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.GetDownloadPos(id, 31337); },
         expectEq(0)},
        {"StopGetFile of an unknown download", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.StopGetFile(id, 31337); }, expectEq(0)},
        {"GetDownloadStatus", 0,
         [](CDeviceManager& m, std::int32_t id) { return m.GetDownloadStatus(id); },
         expectEq(0)},  // the download above was stopped
        {"StartVoiceCom", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.StartVoiceCom(id, nullptr, nullptr); },
         positive},
        {"VoiceComSendData", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.VoiceComSendData(id, "\xD5\xD5", 2); },
         expectEq(1)},
        {"StopVoiceCom", 0, [](CDeviceManager& m, std::int32_t id) { return m.StopVoiceCom(id); },
         expectEq(1)},
        {"StopLivePlay of an unknown stream", -1,
         [](CDeviceManager& m, std::int32_t id) { return m.StopLivePlay(id, 987654); },
         expectEq(-1), /*failureWithoutSession=*/0},
    };
}

// Runs the table twice: first in four situations where no row may succeed, then once in order on
// the logged-in device. The failing pass comes first because it must find the recorder untouched.
TEST_F(DeviceGateway, EveryOperationFailsWithItsValueUntilTheDeviceIsLoggedIn) {
    recorder_ = &StartRecorder();
    std::int32_t device = AddRecorder("dvr", "127.0.0.1", recorder_->Port());
    // The id used with it belongs to a real device of manager_, but this manager has no registry
    // to look it up in.
    CDeviceManager noTree;  // never loaded
    std::vector<GatewayCase> cases = Cases();

    for (const GatewayCase& c : cases) {
        EXPECT_EQ(c.call(noTree, device), c.failure) << c.name << ": no registry";
        EXPECT_EQ(c.call(*manager_, 999999), c.failure) << c.name << ": unknown id";
        // A region is a node of the same tree, so its id exists; it must still not be taken for a
        // device.
        EXPECT_EQ(c.call(*manager_, region_), c.failure) << c.name << ": a region's id";
        // The device is registered but auto login has not been started, so this is the one place
        // where NoSessionFailure may differ from failure.
        EXPECT_EQ(c.call(*manager_, device), c.NoSessionFailure()) << c.name << ": no session";
    }
    // Must be read before StartAutoLogin below, which makes the count rise.
    EXPECT_EQ(recorder_->LoginCount(), 0);
    EXPECT_TRUE(recorder_->Model().PtzEvents().empty()) << "nothing may reach the recorder";

    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    for (const GatewayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Call and check of a row finish before the next row starts, so a playback or download is
        // closed again before later rows run.
        c.checkLoggedIn(c.call(*manager_, device), device);
    }
    // The ChangeTime row only saw the gateway's 1; this looks at the recorder's clock to see that
    // the change took effect.
    EXPECT_NE(recorder_->Model().ClockOffsetSeconds(), 0) << "the clock change did not arrive";
}

TEST_F(DeviceGateway, GetDvrConfigGivesTheByteCountOfAWholeBlock) {
    recorder_ = &StartRecorder();
    std::int32_t device = AddRecorder("dvr", "127.0.0.1", recorder_->Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));

    std::vector<std::uint8_t> whole(64 * 1024);
    // Index -1 asks for the items of all channels at once. For four channels that is 12 + 4 * 140
    // = 572 bytes, which the 64 KiB buffer holds but the 100 bytes offered in the second call do
    // not.
    int bytes = manager_->GetDvrConfig(device, corvane::DVR_CFG_CHANNEL, -1, whole.data(),
                                       static_cast<std::uint32_t>(whole.size()), 0);
    EXPECT_EQ(bytes, 12 + 4 * 140);  // header and one 140-byte item per channel
    // Too small a buffer: the SDK's failure (0) comes back unchanged.
    EXPECT_EQ(manager_->GetDvrConfig(device, corvane::DVR_CFG_CHANNEL, -1, whole.data(), 100, 0),
              0);
}

// Sends ten commands and then compares what the recorder logged. The return value alone is not
// enough, since one command is accepted with 0 although it is never sent.
TEST_F(DeviceGateway, PtzCommandsReachTheRecorderTranslated) {
    recorder_ = &StartRecorder();
    std::int32_t device = AddRecorder("dvr", "127.0.0.1", recorder_->Port());
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    ASSERT_EQ(manager_->GetDeviceType(device), 0);

    EXPECT_EQ(manager_->PtzControl(device, 1, 0xC001, 0, 5), 0);    // start: old code 3
    EXPECT_EQ(manager_->PtzControl(device, 1, 0xC002, 0, 5), 0);    // its stop: 0
    EXPECT_EQ(manager_->PtzControl(device, 2, 15, 7, 0), 0);        // set preset 7
    EXPECT_EQ(manager_->PtzControl(device, 0, 22, 3, 0), 0);        // start cruise 3
    EXPECT_EQ(manager_->PtzControl(device, 0, 26, 0, 6), 0);        // track at speed 6
    EXPECT_EQ(manager_->PtzControl(device, 3, 29, 0, 2), 0);        // auto-scan at speed 2
    EXPECT_EQ(manager_->PtzControl(device, 0, 18, 0, 2), -4);       // not sent
    EXPECT_EQ(manager_->PtzControl(device, 0, 28, 0, 2), 0);        // not sent, yet accepted
    EXPECT_EQ(manager_->PtzControl(device, 0, 0xC012, 0, 2), -4);   // not sent
    EXPECT_EQ(manager_->PtzControl(device, 99, 0xC003, 0, 2), -4);  // the recorder refuses

    std::vector<devsim::PtzEvent> events = recorder_->Model().PtzEvents();
    // Of the ten commands, codes 18, 28 and 0xC012 were not sent and the one for channel 99 was
    // refused, which leaves the first six in the order they were given.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].command, corvane::REC_CMD_PTZ_CONTROL);
    EXPECT_EQ(events[0].channel, 1);
    // 0xC001 has become 3, while channel 1 and speed 5 passed through unchanged.
    EXPECT_EQ(events[0].code, 3u);
    EXPECT_EQ(events[0].speed, 5u);
    EXPECT_EQ(events[1].code, 0u);
    EXPECT_EQ(events[2].command, corvane::REC_CMD_PTZ_PRESET);
    EXPECT_EQ(events[2].code, 15u);
    // For presets and cruises the number travels in value: preset 7 here, cruise 3 below.
    EXPECT_EQ(events[2].value, 7u);
    EXPECT_EQ(events[3].command, corvane::REC_CMD_PTZ_CRUISE);
    EXPECT_EQ(events[3].value, 3u);
    EXPECT_EQ(events[4].command, corvane::REC_CMD_PTZ_TRACK);
    EXPECT_EQ(events[4].code, 26u);
    EXPECT_EQ(events[4].speed, 6u);
    EXPECT_EQ(events[5].command, corvane::REC_CMD_PTZ_AUTO_SCAN);
    EXPECT_EQ(events[5].channel, 3);
    EXPECT_EQ(events[5].speed, 2u);
}

TEST_F(DeviceGateway, LivePlayByChannelKeyDeliversFramesUntilStopped) {
    recorder_ = &StartRecorder();
    // A first device takes keys 0-1, so the recorder's channel 2 has key 4.
    AddRecorder("other", "127.0.0.1", 1, 2);
    // With keys 0 and 1 taken, the recorder's channels 0 to 3 get keys 2 to 5. The lookup below
    // confirms this for key 4 before the test relies on it.
    std::int32_t device = AddRecorder("dvr", "127.0.0.1", recorder_->Port());
    ChannelRecord channel{};
    ASSERT_TRUE(manager_->GetChannelRecord(4, channel));
    ASSERT_EQ(channel.deviceId, device);
    ASSERT_EQ(channel.channelNumber, 2);

    FrameCounter counter;
    EXPECT_EQ(manager_->LivePlay(4, 1, &FrameCounter::OnFrame, &counter), -1) << "no session yet";
    EXPECT_EQ(manager_->LivePlay(0, 1, &FrameCounter::OnFrame, &counter), -1)
        << "the other device is not logged in";
    EXPECT_EQ(manager_->LivePlay(4000, 1, &FrameCounter::OnFrame, &counter), -1) << "free key";
    EXPECT_EQ(manager_->LivePlay(5000, 1, &FrameCounter::OnFrame, &counter), -1) << "no such key";
    EXPECT_EQ(counter.frames.load(), 0);

    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    int play = manager_->LivePlay(4, 1, &FrameCounter::OnFrame, &counter);
    // Declared after counter, so it is destroyed first: the stream is stopped before the object
    // its callback writes to goes away, even when an ASSERT leaves the test early. After the
    // explicit stop below it merely stops a stream that is already gone.
    const test_wait::AtScopeEnd stopPlay([&] { manager_->StopLivePlay(device, play); });
    ASSERT_GT(play, 0);
    // From here on, frames carrying another handle are counted in wrongHandle. Earlier ones could
    // not be judged.
    counter.playHandle = play;
    // Channel 3 streams alongside at the same pace: what the stopped stream still had on its
    // way would come before the other one brings ten more pictures.
    FrameCounter pacer;
    const int paced = manager_->LivePlay(5, 1, &FrameCounter::OnFrame, &pacer);
    const test_wait::AtScopeEnd stopPaced([&] { manager_->StopLivePlay(device, paced); });
    ASSERT_GT(paced, 0);
    EXPECT_TRUE(WaitFor([&] { return counter.annexBVideo.load() >= 10; }));
    EXPECT_GE(counter.videoFormats.load(), 1);
    EXPECT_EQ(counter.wrongHandle.load(), 0);

    EXPECT_EQ(manager_->StopLivePlay(device, play), 0);
    // Read after StopLivePlay has returned, so a single later frame makes the comparison below
    // fail.
    int afterStop = counter.frames.load();
    // Two live connections were open; the one that remains belongs to the pacing stream.
    EXPECT_TRUE(WaitFor([&] { return recorder_->ConnectionCount(ConnectionKind::Live) == 1; }));
    const int pacedFrames = pacer.annexBVideo.load();
    ASSERT_TRUE(WaitFor([&] { return pacer.annexBVideo.load() >= pacedFrames + 10; }));
    EXPECT_EQ(counter.frames.load(), afterStop) << "frames after the stop returned";
    EXPECT_EQ(manager_->StopLivePlay(device, play), -1) << "the stream is gone";
    EXPECT_EQ(manager_->StopLivePlay(device, paced), 0);
    EXPECT_TRUE(WaitFor([&] { return recorder_->ConnectionCount(ConnectionKind::Live) == 0; }));
}

// Every way the registry discards a session: the recorder must see the login end, and a
// stream of that session must stop.
TEST_F(DeviceGateway, DiscardedSessionsAreLoggedOutWithTheirStreams) {
    // One way to lose a session. The function gets everything a case might need and returns
    // whether the registry operation itself succeeded, so a failed operation is not mistaken for a
    // session that was kept.
    struct Discard {
        const char* name;
        std::function<bool(CDeviceManager&, std::int32_t device, std::int32_t region,
                           std::uint16_t port)>
            discard;
    };
    const Discard discards[] = {
        {"password changed",
         [](CDeviceManager& m, std::int32_t device, std::int32_t, std::uint16_t port) {
             // The address stays the same and only the password differs, which must be enough to
             // drop the session.
             return m.ModifyDevice(device, "dvr", "127.0.0.1", port, "admin", "other");
         }},
        {"device deleted", [](CDeviceManager& m, std::int32_t device, std::int32_t,
                              std::uint16_t) { return m.DeleteDevice(device); }},
        {"region deleted", [](CDeviceManager& m, std::int32_t, std::int32_t region,
                              std::uint16_t) { return m.DeleteRegion(region); }},
        {"registry cleared",
         [](CDeviceManager& m, std::int32_t, std::int32_t, std::uint16_t) {
             m.Clear();
             return true;
         }},
        {"registry reloaded",
         [](CDeviceManager& m, std::int32_t, std::int32_t, std::uint16_t) { return m.Load(); }},
    };
    // A stream of a recorder outside the registry, at the same pace: what a discarded stream
    // still had on its way comes before this one brings ten more pictures.
    devsim::RecorderServer& pacing = StartRecorder();
    // Opened with the SDK's own calls and unknown to manager_, so clearing or reloading the
    // registry does not end this stream.
    const int pacingDevice = CORVANE_CreateDeviceHandle(CORVANE_DEVICE_RECORDER);
    _corvane_deviceinfo pacingInfo{};
    const int pacingLogin =
        CORVANE_Login(pacingDevice, "127.0.0.1", pacing.Port(), "admin", "admin", &pacingInfo);
    ASSERT_GE(pacingLogin, 1);
    // Declared outside the loop and before stopPacer, so it outlives the stream and serves all the
    // cases.
    FrameCounter pacer;
    const int paced =
        CORVANE_LivePlay(pacingDevice, pacingLogin, {0, 0, 0}, &FrameCounter::OnFrame, &pacer);
    const test_wait::AtScopeEnd stopPacer([&] { CORVANE_StopLivePlay(pacingDevice, paced); });
    ASSERT_GE(paced, 1);
    for (const Discard& d : discards) {
        SCOPED_TRACE(d.name);
        // A new recorder for each case, so the connection counts checked below belong to this case
        // alone.
        devsim::RecorderServer& recorder = StartRecorder();
        // Region and device are made anew because the case before may have deleted them or cleared
        // the registry.
        std::int32_t region = manager_->AddRegion(0, d.name);
        std::int32_t device = manager_->AddDevice(region, "dvr", "127.0.0.1", recorder.Port(),
                                                  "admin", "admin", 4, 0);
        ASSERT_NE(device, 0);
        ASSERT_TRUE(manager_->StartAutoLogin());
        ASSERT_TRUE(WaitForLogin(device));
        manager_->StopAutoLogin();  // so that nothing logs the device in again

        ChannelRecord channels[4] = {};
        // Channel keys depend on what else is registered, so the key is looked up instead of
        // assumed. The array matches the four channels given to AddDevice.
        manager_->GetDeviceChannels(device, channels, 4);
        FrameCounter counter;
        const int play = manager_->LivePlay(channels[0].key, 1, &FrameCounter::OnFrame, &counter);
        const test_wait::AtScopeEnd stopPlay([&] { manager_->StopLivePlay(device, play); });
        ASSERT_GT(play, 0);
        ASSERT_TRUE(WaitFor([&] { return counter.annexBVideo.load() >= 1; }));
        // Establishes that there is a login to lose; otherwise the wait for zero connections below
        // would prove nothing.
        ASSERT_EQ(recorder.ConnectionCount(ConnectionKind::Control), 1);

        ASSERT_TRUE(d.discard(*manager_, device, region, recorder.Port()));
        // The registry must have forgotten the session as soon as the discard returns, whereas the
        // recorder may take a moment to see its connections close, hence the wait that follows.
        EXPECT_EQ(manager_->GetLoginId(device), -1);
        EXPECT_TRUE(WaitFor([&] {
            return recorder.ConnectionCount(ConnectionKind::Control) == 0 &&
                   recorder.ConnectionCount(ConnectionKind::Live) == 0;
        }));
        // Taken once both connections are closed, so frames delivered during the teardown are not
        // held against the stream.
        int frames = counter.frames.load();
        const int pacedFrames = pacer.annexBVideo.load();
        ASSERT_TRUE(WaitFor([&] { return pacer.annexBVideo.load() >= pacedFrames + 10; }));
        EXPECT_EQ(counter.frames.load(), frames) << "the stream outlived its session";
        if (!manager_->Load()) {  // back to a loaded registry for the next case
            FAIL() << "reload failed";
        }
    }
}

}  // namespace

// Sets the camera's clock and reads it back. Although it stands outside the unnamed namespace, it
// can use DeviceGateway and CameraTime, since the names and using-directives of that namespace are
// visible in the rest of the file.
TEST_F(DeviceGateway, CameraClockGoesThroughTheCameraLibrary) {
    devsim::CameraServer camera;
    ASSERT_TRUE(camera.Start());
    std::int32_t device = manager_->AddDevice(region_, "ipc", "127.0.0.1", camera.Port(), "admin",
                                              "admin", 1, CORVANE::CORVANE_DEVICE_IPCAMERA);
    ASSERT_NE(device, 0);
    CameraTime time{};
    EXPECT_EQ(manager_->GetCameraTime(device, &time), 0) << "no session yet";
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    EXPECT_EQ(manager_->SetCameraTime(device, CameraTime{2026, 3, 4, 5, 6, 7}), 1);
    ASSERT_EQ(manager_->GetCameraTime(device, &time), 1);
    EXPECT_EQ(time.year, 2026);
    EXPECT_EQ(time.day, 4);
    EXPECT_EQ(time.second, 7);
    // The camera refuses an impossible date: a failure, not a success.
    EXPECT_EQ(manager_->SetCameraTime(device, CameraTime{2026, 13, 4, 5, 6, 7}), 0);
    // camera is a local and is destroyed before the fixture's manager_, so auto login is ended
    // while there is still a server to talk to.
    manager_->StopAutoLogin();
}

TEST_F(DeviceGateway, CameraLivePlaysThroughTheCameraLibrary) {
    devsim::CameraServer camera;
    // One frame every 10 ms brings the ten pictures awaited below in about a tenth of a second.
    camera.SetLiveOptions({.frameIntervalMs = 10});
    ASSERT_TRUE(camera.Start());
    std::int32_t device = manager_->AddDevice(region_, "ipc", "127.0.0.1", camera.Port(), "admin",
                                              "admin", 1, CORVANE::CORVANE_DEVICE_IPCAMERA);
    ASSERT_NE(device, 0);
    std::int32_t key = -1;
    // AddDevice returns no channel key, so the first 64 keys are searched for one that belongs to
    // the camera. The loop ends at the first hit, and key stays -1 if there is none.
    for (std::int32_t k = 0; k < 64 && key < 0; ++k) {
        ChannelRecord channel{};
        if (manager_->GetChannelRecord(k, channel) && channel.deviceId == device) {
            key = k;
        }
    }
    ASSERT_GE(key, 0);
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    FrameCounter counter;
    int play = manager_->LivePlay(key, 0, &FrameCounter::OnFrame, &counter);
    // As in the recorder test, this stops the stream before counter is destroyed, on an early exit
    // too.
    const test_wait::AtScopeEnd stopPlay([&] { manager_->StopLivePlay(device, play); });
    ASSERT_GT(play, 0);
    counter.playHandle = play;
    EXPECT_TRUE(WaitFor([&] { return counter.annexBVideo.load() >= 10; }));
    // Exactly one format frame is expected here, where the recorder test accepts one or more.
    EXPECT_EQ(counter.videoFormats.load(), 1);
    EXPECT_EQ(counter.wrongHandle.load(), 0);
    EXPECT_EQ(manager_->StopLivePlay(device, play), 0);
    // StopLivePlay may return before the camera has noticed, so its side is polled instead of
    // checked once.
    EXPECT_TRUE(WaitFor([&] { return camera.RunningStreams() == 0; }));
    manager_->StopAutoLogin();
}
