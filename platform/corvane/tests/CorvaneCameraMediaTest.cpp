// IP-camera playback and talk through the SDK stand-in, over the camera network library.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CorvaneTestSupport.h"
#include "TestWait.h"
#include "audio/WaveAudio.h"
#include "avi/tests/AviProbe.h"
#include "camproto/CameraProtocol.h"
#include "corvane/AudioCodec.h"
#include "corvane/Corvane.h"
#include "corvane/QvTime.h"
#include "corvane/RecorderProtocol.h"
#include "devsim/CameraServer.h"
#include "devsim/VideoClip.h"

using namespace CORVANE;

namespace {

// Waits up to 20 seconds by default for a condition that SDK or camera threads bring about. The
// condition may be evaluated many times, so it should only read state, through a locked counter,
// an atomic or a camera accessor.
bool Eventually(const std::function<bool()>& done, int ms = 20000) {
    return test_wait::Eventually(done, ms, 10);
}

// Collects what a playback delivers. The callback appends while the test thread counts, so both
// take the lock. Code that reads infos directly has to hold it too.
struct Frames {
    std::mutex lock;
    std::vector<_corvane_frame_info> infos;
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return infos.size();
    }
};

// user has to point to a Frames that outlives the playback. Only the frame header is kept; the
// play handle and the payload are ignored.
void OnPlayFrame(int, _corvane_frame_info info, const char*, void* user) {
    auto* frames = static_cast<Frames*>(user);
    std::lock_guard<std::mutex> hold(frames->lock);
    frames->infos.push_back(info);
}

// Keeps the type of each talk frame in order of arrival, but the payload of the newest one only.
struct TalkFrames {
    std::mutex lock;
    std::vector<std::uint32_t> types;
    std::vector<std::uint8_t> last;
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return types.size();
    }
};

// Dereferences user as soon as a frame arrives, so a null user is acceptable only where the talk
// is expected not to start.
void OnTalkFrame(_corvane_frame_info info, const char* data, void* user) {
    auto* frames = static_cast<TalkFrames*>(user);
    std::lock_guard<std::mutex> hold(frames->lock);
    frames->types.push_back(info.frameType);
    // The payload is copied, so later comparisons do not depend on the buffer the SDK passed in.
    // An assign replaces the previous frame instead of adding to it.
    frames->last.assign(data, data + info.dataLength);
}

// A microphone of a steady level and a speaker that keeps what it plays.
class FakeAudio : public audio::AudioBackend {
public:
    // The backend is registered as a raw pointer for as long as this object lives. Whatever uses
    // audio has to end before the destructor takes it away, so declare this object ahead of the
    // guard that cleans up the SDK.
    FakeAudio() { audio::SetAudioBackend(this); }
    ~FakeAudio() override { audio::SetAudioBackend(nullptr); }
    // The requested format is ignored. Playback and capture get the same stream type, and only the
    // calls made on it, Write or Read, tell them apart.
    std::unique_ptr<audio::PcmStream> OpenPlayback(const WAVEFORMATEX&) override {
        return std::make_unique<Stream>(*this);
    }
    std::unique_ptr<audio::PcmStream> OpenCapture(const WAVEFORMATEX&) override {
        return std::make_unique<Stream>(*this);
    }
    std::size_t PlayedBytes() {
        std::lock_guard<std::mutex> hold(lock_);
        return played_.size();
    }
    // As 16-bit little-endian PCM, 4000 is 0x0FA0, so Read emits the bytes 0xA0, 0x0F over and
    // over.
    static constexpr std::int16_t kLevel = 4000;

private:
    // Holds a reference to its FakeAudio, and Write appends to that object's buffer under its
    // lock. A stream must therefore not be used after its owner is gone.
    struct Stream : audio::PcmStream {
        explicit Stream(FakeAudio& owner) : owner(owner) {}
        bool Write(const std::uint8_t* bytes, std::size_t count) override {
            std::lock_guard<std::mutex> hold(owner.lock_);
            owner.played_.insert(owner.played_.end(), bytes, bytes + count);
            return true;
        }
        bool Read(std::uint8_t* bytes, std::size_t count) override {
            // The flag is tested before the wait and again on return. An Abort that comes during
            // the 10 ms sleep thus still makes this Read report failure, although the buffer has
            // been filled.
            if (aborted) {
                return false;
            }
            // Paces the capture as a real device would; without the pause a reading loop would
            // spin and flood the camera with audio.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Writes whole samples only. With a count of 5, bytes 0 to 3 are filled and byte 4 is
            // left as it was.
            for (std::size_t i = 0; i + 1 < count; i += 2) {
                bytes[i] = static_cast<std::uint8_t>(kLevel & 0xFF);
                bytes[i + 1] = static_cast<std::uint8_t>(kLevel >> 8);
            }
            return !aborted;
        }
        void Abort() override { aborted = true; }
        FakeAudio& owner;
        // Atomic, so an Abort on one thread is seen by a Read running on another without taking
        // the owner's lock.
        std::atomic<bool> aborted{false};
    };
    std::mutex lock_;
    std::vector<std::uint8_t> played_;
};

class CameraMediaTest : public CameraLoginFixture {
protected:
    // Declared after the locals a test hands to the SDK's callbacks: every SDK thread ends
    // before those locals go away, also when an assertion ends the test early.
    [[nodiscard]] static auto EndSdkBeforeLocals() {
        // Keep the returned guard in a named local. A discarded one would be destroyed at once and
        // clean up the SDK before the test has begun.
        return test_wait::AtScopeEnd([] { CORVANE_Cleanup(); });
    }
};

}  // namespace

TEST_F(CameraMediaTest, PlaybackByTimeFollowsTheCamerasRecording) {
    Frames frames;
    const auto sdkEnd = EndSdkBeforeLocals();
    const std::uint32_t start = 1717236000;  // 2024-06-01 10:00:00
    _qv_time_ from = corvane::QvTimeFromSeconds(start);
    int channel = 0;
    // The null after the start time leaves the end open; the request that reaches the camera shows
    // what the SDK fills in.
    int play = CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr);
    ASSERT_GT(play, 0);
    auto starts = camera.PlayStarts();
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].size(), camproto::kTimeSegmentBytes);
    camproto::TimeSegmentSpan span = camproto::DecodeTimeSegment(starts[0].data());
    EXPECT_EQ(span.channel, 0u);
    EXPECT_EQ(span.start, start);
    // An open end becomes one day after the start: 1717236000 + 86400 = 1717322400.
    EXPECT_EQ(span.end, start + 86400);

    _qv_time_ osd{};
    EXPECT_EQ(CORVANE_GetPlayBackOsdTime(device, play, &osd), 0);  // nothing delivered yet
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(device, play, OnPlayFrame, &frames), 1);
    // The whole recording plays on (asked for while a callback is set), then it ends.
    const std::size_t recorded = camera.RecordingFrames().size();
    // The extra delivery is the format packet that comes ahead of the pictures, so 50 recorded
    // frames make 51 callbacks.
    ASSERT_TRUE(Eventually([&] { return frames.Count() == recorded + 1; }))
        << frames.Count() << " of " << recorded + 1 << " frames";
    {
        // The lock is confined to this block. OnPlayFrame needs it as well, and stopping the
        // playback while holding it could wait for a callback that is itself waiting for the lock.
        std::lock_guard<std::mutex> hold(frames.lock);
        EXPECT_EQ(frames.infos[0].frameType, corvane::REC_FRAME_VIDEO_FORMAT);
        EXPECT_EQ(frames.infos[1].frameType, corvane::REC_FRAME_VIDEO);
        EXPECT_EQ(frames.infos[1].keyFrame, 1u);
        // The timestamp counts microseconds since the epoch and is too large for 32 bits, so it
        // arrives in two halves. The high half is widened before the shift, since shifting a
        // 32-bit value by 32 is undefined.
        EXPECT_EQ(std::uint64_t{frames.infos[1].timestampHigh} << 32 | frames.infos[1].timestampLow,
                  std::uint64_t{start} * 1000000);
    }
    ASSERT_EQ(CORVANE_GetPlayBackOsdTime(device, play, &osd), 1);
    std::uint32_t seconds = 0;
    ASSERT_TRUE(corvane::QvTimeToSeconds(osd, &seconds));
    // Frames are 40 ms apart, so the last one lies 49 * 40 = 1960 ms after the start, and whole
    // seconds cut that down to 1.
    EXPECT_EQ(seconds, start + 1);  // 50 frames at 25 a second: the last in the second second

    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 1);
    // The first stop used up the handle, so a repeated stop reports 0 instead of succeeding again.
    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 0);
}

TEST_F(CameraMediaTest, PlaybackControlBecomesModeAndPosition) {
    const std::uint32_t start = 1717236000;
    _qv_time_ from = corvane::QvTimeFromSeconds(start);
    int channel = 0;
    int play = CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr);
    ASSERT_GT(play, 0);
    // Starting a playback sends a control of its own. Waiting for it here fixes it as entry 0, so
    // that the three commands below land at 1 to 3.
    ASSERT_TRUE(Eventually([&] { return !camera.PlayControls().empty(); }));
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_PAUSE, 0, nullptr), 1);
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_FORWARD, 6, nullptr), 1);
    // A seek takes an absolute time in seconds, not an offset from the start. It reaches the
    // camera as a position code carrying that same number, 1717236001, which still fits a signed
    // 32-bit value.
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_SEEK, start + 1, nullptr), 1);
    // A command the SDK does not know is answered with 0, where the accepted ones above return 1.
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, 77, 0, nullptr), 0);
    using Control = std::pair<std::int32_t, std::int32_t>;
    ASSERT_TRUE(Eventually([&] { return camera.PlayControls().size() >= 4; }));
    auto controls = camera.PlayControls();
    EXPECT_EQ(controls[0], (Control{camproto::PLAY_CODE_CONTINUE, 0}));
    EXPECT_EQ(controls[1], (Control{camproto::PLAY_CODE_PAUSE, 0}));
    EXPECT_EQ(controls[2], (Control{camproto::PLAY_CODE_FORWARD, 6}));
    EXPECT_EQ(controls[3], (Control{camproto::PLAY_CODE_POSITION, static_cast<int>(start + 1)}));
    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 1);
}

TEST_F(CameraMediaTest, PlaybackArguments) {
    _qv_time_ from = corvane::QvTimeFromSeconds(1717236000);
    int two[2] = {0, 1};
    // A camera playback takes exactly one channel here, so a count of 2 fails even though channel
    // 0 by itself is accepted.
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, two, 2, &from, nullptr, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
    int channel = 89;
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr), -1);
    // Back to a valid channel, so that the next call can fail only because of its missing start
    // time.
    channel = 0;
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, nullptr, nullptr, nullptr), -1);
    devsim::PlaybackOptions refused;
    // From here the arguments are valid and the camera itself turns the playback down. That
    // surfaces as a not-found error, distinct from the invalid-parameter error of a bad call.
    refused.refuse = true;
    camera.SetPlaybackOptions(refused);
    EXPECT_EQ(CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_NOT_FOUND);
}

TEST_F(CameraMediaTest, VoiceWithACallbackGivesTheTalkFormatThenAudio) {
    devsim::TalkOptions options;
    options.intervalMs = 10;
    camera.SetTalkOptions(options);
    TalkFrames frames;
    const auto sdkEnd = EndSdkBeforeLocals();
    int talk = CORVANE_StartVoiceCom(device, login, 1, OnTalkFrame, &frames);
    ASSERT_GT(talk, 0);
    // A login carries one talk at a time. The refused second start must leave the first one
    // running, as the frames awaited below belong to it.
    EXPECT_EQ(CORVANE_StartVoiceCom(device, login, 1, OnTalkFrame, &frames), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);
    // Three frames are the least that show the order: one format packet followed by two of audio.
    ASSERT_TRUE(Eventually([&] { return frames.Count() >= 3; }));
    {
        std::lock_guard<std::mutex> hold(frames.lock);
        EXPECT_EQ(frames.types[0], corvane::REC_FRAME_TALK_FORMAT);
        EXPECT_EQ(frames.types[1], corvane::REC_FRAME_TALK_AUDIO);
        EXPECT_EQ(frames.types[2], corvane::REC_FRAME_TALK_AUDIO);
        // The talk goes on meanwhile, so last may belong to a later frame than types[2]. The
        // comparison holds because the camera sends the same tone each time.
        EXPECT_EQ(frames.last, devsim::AudioToneFrame());
    }
    const char said[] = "encoded";
    // The length 7 leaves out the string's terminating zero. With a callback set, the program
    // supplies encoded audio itself, so the camera should hear exactly these 7 bytes and nothing
    // from a microphone.
    EXPECT_EQ(CORVANE_VoiceComSendData(device, login, said, 7), 1);
    ASSERT_TRUE(Eventually([&] { return camera.TalkHeard().size() == 7; }));
    EXPECT_EQ(CORVANE_StopVoiceCom(device, login), 1);
    EXPECT_EQ(CORVANE_StopVoiceCom(device, login), 0);
    EXPECT_EQ(CORVANE_VoiceComSendData(device, login, said, 7), 0);
}

TEST_F(CameraMediaTest, VoiceWithoutACallbackRunsMicrophoneAndSpeaker) {
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the SDK
    // shuts down while the backend and the buffer its streams write to still exist.
    FakeAudio audio;
    const auto sdkEnd = EndSdkBeforeLocals();
    devsim::TalkOptions options;
    options.intervalMs = 10;
    camera.SetTalkOptions(options);
    ASSERT_GT(CORVANE_StartVoiceCom(device, login, 1, nullptr, nullptr), 0);
    // Without a callback the SDK drives both directions itself. One wait covers microphone to
    // camera and the next covers camera to speaker. A-law takes one byte a sample, so 640 bytes
    // heard are 640 samples.
    ASSERT_TRUE(Eventually([&] { return camera.TalkHeard().size() >= 640; }));
    ASSERT_TRUE(Eventually([&] { return audio.PlayedBytes() >= 640; }));
    EXPECT_EQ(CORVANE_StopVoiceCom(device, login), 1);
    // The camera heard the microphone, A-law encoded.
    const std::uint8_t level = corvane::LinearToALaw(FakeAudio::kLevel);
    // The microphone level never changes, so every byte has to be the same code. ASSERT ends the
    // test at the first mismatch instead of reporting each wrong byte.
    for (std::uint8_t code : camera.TalkHeard()) {
        ASSERT_EQ(code, level);
    }
}

TEST_F(CameraMediaTest, RefusedVoice) {
    devsim::TalkOptions options;
    options.result = 1;
    camera.SetTalkOptions(options);
    // The null user is acceptable because a refused talk delivers no frame, and OnTalkFrame would
    // dereference it otherwise.
    EXPECT_EQ(CORVANE_StartVoiceCom(device, login, 1, OnTalkFrame, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);
    // The camera is still set to refuse, yet the error is now about the parameter: the value 2 is
    // rejected before the camera's answer counts.
    EXPECT_EQ(CORVANE_StartVoiceCom(device, login, 2, OnTalkFrame, nullptr), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_PARAMETER);
}

namespace {

// Counts every delivery, format packets included. The atomic lets the test read the count without
// a lock.
void OnLiveFrame(int, _corvane_frame_info, const char*, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

// Lists every entry, not just those with an AVI extension, so a result of one file also shows that
// nothing else was left in the folder. A missing folder makes the iterator throw.
std::vector<std::filesystem::path> AviFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

}  // namespace

TEST_F(CameraMediaTest, LiveRecordWritesAviWithOrWithoutAPlay) {
    camera.SetLiveOptions({.frameIntervalMs = 5});
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("camera-record-" + std::to_string(::getpid()));
    // Clears leftovers that would spoil the count of one file. The test does not create the folder
    // again, so the recording has to do it.
    std::filesystem::remove_all(folder);
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        // Both locals stand before the guard so that they outlive it; the callback and the guard's
        // lambda refer to them.
        std::atomic<int> liveFrames{0};
        int play = 0;
        // An assertion that ends this round early still stops what writes into its locals.
        const test_wait::AtScopeEnd stopRound([&] {
            // When the round runs to its end, these calls repeat stops that were already made.
            // Their results are ignored, since a stop of something already gone only reports
            // failure.
            CORVANE_StopLiveRecord(device, 0, 0, login);
            if (play > 0) {
                CORVANE_StopLivePlay(device, play);
            }
        });
        if (playing) {
            _corvane_clientinfo client{};
            client.channel = 0;
            play = CORVANE_LivePlay(device, login, client, OnLiveFrame, &liveFrames);
            ASSERT_GT(play, 0);
        }
        // The slash in the name must not become a subfolder: the file is expected to begin with
        // cam_1, followed by CH01 for channel 0.
        ASSERT_EQ(CORVANE_StartLiveRecord(device, login, 0, 0, 0, 0, folder.c_str(), "cam/1"), 1);
        EXPECT_EQ(CORVANE_StartLiveRecord(device, login, 0, 0, 0, 0, folder.c_str(), "cam"), -1);
        if (!playing) {
            // The recording holds the channel: a play of it finds no free stream.
            _corvane_clientinfo client{};
            EXPECT_EQ(CORVANE_LivePlay(device, login, client, OnLiveFrame, &liveFrames), -2);
        }
        // Counting starts after the recording has been opened. At 5 ms a frame, 120 more take
        // about 0.6 seconds, well above the 20 frames the file is checked for.
        const std::size_t from = camera.SentFrames().size();
        ASSERT_TRUE(Eventually([&] { return camera.SentFrames().size() >= from + 120; }));
        EXPECT_EQ(CORVANE_StopLiveRecord(device, 0, 0, login), 1);
        EXPECT_EQ(CORVANE_StopLiveRecord(device, 0, 0, login), 0);
        if (playing) {
            // Sampled after the recording was stopped, so any rise proves that the play does not
            // depend on it.
            const int seen = liveFrames.load();
            ASSERT_TRUE(Eventually([&] { return liveFrames.load() > seen; })) << "the play goes on";
            EXPECT_EQ(CORVANE_StopLivePlay(device, play), 0);
        }
        auto files = AviFiles(folder);
        ASSERT_EQ(files.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(files[0].filename().string().rfind("cam_1_CH01_", 0), 0u) << files[0];
        ProbedAvi probed = ProbeAvi(files[0].string());
        EXPECT_TRUE(probed.ok) << probed.errors;
        EXPECT_EQ(probed.videoCodec, "h264");
        EXPECT_GT(probed.videoFrames, 20);
        // The second round expects a single file again, so the first round's recording has to go.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(CameraMediaTest, UpgradeCountsBlocksOf25600Bytes) {
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("camera-firmware-" + std::to_string(::getpid()) + ".bin");
    // One byte more than 39 full blocks: 39 * 25600 + 1 = 998401 bytes, which rounds up to 40
    // blocks.
    const std::size_t size = 39 * 25600 + 1;
    {
        // The inner scope closes the stream, so all bytes are on disk before the upload opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        std::vector<char> bytes(size, 0x5A);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    devsim::UpgradeOptions options;
    options.reports = {50, 100};
    camera.SetUpgradeOptions(options);
    const int upgrade = CORVANE_Upgrade(device, login, path.c_str());
    ASSERT_GT(upgrade, 0);
    // Progress ends at the number of blocks, 40, and not at the 100 that closes the camera's list
    // of reports.
    ASSERT_TRUE(Eventually([&] { return CORVANE_GetUpgradeProgress(device, upgrade) == 40; }));
    EXPECT_GE(40u * 25600u, size);
    ASSERT_EQ(camera.Upgrades().size(), 1u);
    EXPECT_TRUE(camera.Upgrades()[0].valid);
    EXPECT_EQ(camera.Upgrades()[0].bytes.size(), size);
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, upgrade), 1);
    EXPECT_EQ(CORVANE_GetUpgradeProgress(device, upgrade), -1);

    // A refused upload fails; an unreadable file is refused before anything is sent.
    options.refuse = true;
    camera.SetUpgradeOptions(options);
    // The camera's refusal comes too late for the return value: the call still hands out a handle,
    // progress then turns to -1, and the handle has to be closed like any other.
    const int refused = CORVANE_Upgrade(device, login, path.c_str());
    ASSERT_GT(refused, 0);
    EXPECT_TRUE(Eventually([&] { return CORVANE_GetUpgradeProgress(device, refused) == -1; }));
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, refused), 1);
    EXPECT_EQ(CORVANE_Upgrade(device, login, "/nonexistent/firmware.bin"), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_FILE);
    std::filesystem::remove(path);
}

namespace {

// A firmware file of `size` bytes at a path of the test's own.
std::filesystem::path Firmware(std::size_t size) {
    // The name depends on the process alone, so each call in one run overwrites the same file, and
    // a test should remove it when done. The stream closes on return, so the caller gets a
    // complete file.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("camera-firmware-" + std::to_string(::getpid()) + ".bin");
    std::ofstream out(path, std::ios::binary);
    std::vector<char> bytes(size, 0x5A);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// 16 MiB outgrow the loopback socket buffers: an upload the camera stops reading blocks in
// its send.
constexpr std::size_t kStalledFirmwareBytes = 16u << 20;

}  // namespace

TEST_F(CameraMediaTest, CloseUpgradeHandleStopsARunningUpload) {
    const auto path = Firmware(kStalledFirmwareBytes);
    struct Case {
        const char* where;
        int stallAfterBlocks;
        std::vector<std::int32_t> reports;
    };
    // One case per place where a close can find the upload: blocked in sending after the camera
    // stopped reading at block 2, or fully sent and waiting because the only report is 10.
    for (const Case& c :
         std::vector<Case>{{"in the upload", 2, {}}, {"waiting for reports", -1, {10}}}) {
        SCOPED_TRACE(c.where);
        devsim::UpgradeOptions options;
        options.stallAfterBlocks = c.stallAfterBlocks;
        options.reports = c.reports;
        camera.SetUpgradeOptions(options);
        // The camera's list grows from one case to the next, so the wait below looks for a new
        // entry instead of a fixed count.
        const std::size_t before = camera.Upgrades().size();
        const int upgrade = CORVANE_Upgrade(device, login, path.c_str());
        ASSERT_GT(upgrade, 0);
        ASSERT_TRUE(Eventually([&] { return camera.Upgrades().size() > before; }));
        // A login runs one upgrade at a time; the refused call must not disturb the running one,
        // whose handle is closed next.
        EXPECT_EQ(CORVANE_Upgrade(device, login, path.c_str()), -1);
        EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BUSY);
        // Close returns once the upload has ended: the login may upgrade again at once.
        EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, upgrade), 1);
        EXPECT_EQ(CORVANE_GetUpgradeProgress(device, upgrade), -1);
        EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_HANDLE);
        EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, upgrade), 0);
    }
    // The cancel does not outlive the closed handle.
    camera.SetUpgradeOptions({});
    const int next = CORVANE_Upgrade(device, login, path.c_str());
    ASSERT_GT(next, 0);
    EXPECT_TRUE(Eventually([&] {
        // 16777216 / 25600 is 655 with a remainder, so the partial last block makes 656. Adding 1
        // is right only as long as the size is no exact multiple of the block.
        return CORVANE_GetUpgradeProgress(device, next) ==
               static_cast<int>(kStalledFirmwareBytes / 25600 + 1);
    }));
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, next), 1);
    std::filesystem::remove(path);
}

TEST_F(CameraMediaTest, LogoutEndsWhatTheLoginStarted) {
    camera.SetLiveOptions({.frameIntervalMs = 5});
    devsim::TalkOptions talkOptions;
    talkOptions.intervalMs = 10;
    camera.SetTalkOptions(talkOptions);
    devsim::UpgradeOptions upgradeOptions;
    upgradeOptions.stallAfterBlocks = 2;
    camera.SetUpgradeOptions(upgradeOptions);
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("camera-logout-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto firmware = Firmware(kStalledFirmwareBytes);

    // A play of channel 1, a record of channel 0 (on a play of its own), a paused playback,
    // a talk and an upload the camera stopped reading.
    std::atomic<int> liveFrames{0};
    Frames played;
    TalkFrames talked;
    const auto sdkEnd = EndSdkBeforeLocals();
    _corvane_clientinfo client{};
    client.channel = 1;
    const int live = CORVANE_LivePlay(device, login, client, OnLiveFrame, &liveFrames);
    ASSERT_GT(live, 0);
    ASSERT_EQ(CORVANE_StartLiveRecord(device, login, 0, 0, 0, 0, folder.c_str(), "cam"), 1);
    _qv_time_ from = corvane::QvTimeFromSeconds(1717236000);
    int channel = 0;
    const int play = CORVANE_PlayBackByTime(device, login, &channel, 1, &from, nullptr, nullptr);
    ASSERT_GT(play, 0);
    ASSERT_EQ(CORVANE_SetPlayDataCallBack(device, play, OnPlayFrame, &played), 1);
    ASSERT_TRUE(Eventually([&] { return played.Count() > 0; }));
    // Paused only after a frame has arrived, so the logout has to end a playback that has started
    // and now sits idle.
    ASSERT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_PAUSE, 0, nullptr), 1);
    ASSERT_GT(CORVANE_StartVoiceCom(device, login, 1, OnTalkFrame, &talked), 0);
    const int upgrade = CORVANE_Upgrade(device, login, firmware.c_str());
    ASSERT_GT(upgrade, 0);
    ASSERT_TRUE(Eventually([&] {
        // Two streams are expected: the play of channel 1 and the one the recording opened for
        // channel 0. Waiting for all of these makes sure the logout meets each activity while it
        // is under way.
        return talked.Count() > 0 && !camera.Upgrades().empty() && liveFrames.load() > 0 &&
               camera.RunningStreams() == 2;
    }));
    const std::size_t sent = camera.SentFrames().size();
    ASSERT_TRUE(Eventually([&] { return camera.SentFrames().size() >= sent + 60; }));

    EXPECT_EQ(CORVANE_Logout(device, login), 1);
    // Every thread has ended: nothing reaches a callback any more, and the camera sees the
    // streams and the talk closed.
    const int livesSeen = liveFrames.load();
    const std::size_t playedSeen = played.Count();
    const std::size_t talkedSeen = talked.Count();
    EXPECT_TRUE(Eventually([&] { return camera.RunningStreams() == 0; }));
    EXPECT_TRUE(Eventually([&] { return camera.RunningTalks() == 0; }));
    EXPECT_EQ(liveFrames.load(), livesSeen);
    EXPECT_EQ(played.Count(), playedSeen);
    EXPECT_EQ(talked.Count(), talkedSeen);
    // The handles given out answer as gone.
    EXPECT_EQ(CORVANE_StopLivePlay(device, live), -1);
    EXPECT_EQ(CORVANE_StopPlayBack(device, play), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_HANDLE);
    EXPECT_EQ(CORVANE_PlayBackControl(device, play, CORVANE_PLAY_RESUME, 0, nullptr), 0);
    EXPECT_EQ(CORVANE_StopVoiceCom(device, login), 0);
    EXPECT_EQ(CORVANE_StopLiveRecord(device, 0, 0, login), 0);
    EXPECT_EQ(CORVANE_GetUpgradeProgress(device, upgrade), -1);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_INVALID_HANDLE);
    EXPECT_EQ(CORVANE_CloseUpgradeHandle(device, upgrade), 0);
    // The record's file was finished.
    auto files = AviFiles(folder);
    // No stop of the recording succeeded in this test, so a readable file shows that the logout
    // itself closed it.
    ASSERT_EQ(files.size(), 1u);
    ProbedAvi probed = ProbeAvi(files[0].string());
    EXPECT_TRUE(probed.ok) << probed.errors;
    EXPECT_GT(probed.videoFrames, 10);

    // The camera takes a new login as before.
    _corvane_deviceinfo info{};
    // Stored in the fixture's login, replacing the id that the logout ended.
    login = CORVANE_Login(device, "127.0.0.1", camera.Port(), "admin", "admin", &info);
    ASSERT_NE(login, 0);
    // Channel 0 was held by the recording, so a play of it succeeds only if the logout released
    // the stream. The play is left open for the guard, which ends it before liveFrames is
    // destroyed.
    client.channel = 0;
    EXPECT_GT(CORVANE_LivePlay(device, login, client, OnLiveFrame, &liveFrames), 0);
    std::filesystem::remove_all(folder);
    std::filesystem::remove(firmware);
}
