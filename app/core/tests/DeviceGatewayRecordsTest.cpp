// The gateway's record searches, file operations and audio codecs against simulated
// recorders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

#include "RecorderFixture.h"
#include "corvane/AudioCodec.h"
#include "corvane/CorvaneSettings.h"

namespace {

using namespace CORVANE;

// The found-file record a caller hands back for a file operation, made as the search
// worker makes it: unknown words 0x30, then channel, times and the item's last two words.
_corvane_rec_file FileRecord(const RecordFileItem& item) {
    _corvane_rec_file file;
    std::memset(&file, 0x30, sizeof(file));
    file.channel = static_cast<std::uint32_t>(item.channel);
    CDeviceManager::UnixTimeToDdTime(item.start, file.start);
    CDeviceManager::UnixTimeToDdTime(item.end, file.end);
    file.sizeBytes = item.sdkWord5;
    file.kind = item.sdkWord6;
    return file;
}

std::vector<std::uint8_t> WaveFormat(std::uint16_t tag) {
    std::vector<std::uint8_t> bytes(32);
    corvane::AudioFormat format =
        tag == corvane::kWaveFormatALaw ? corvane::MakeALawFormat() : corvane::MakeImaAdpcmFormat();
    bytes.resize(corvane::WriteWaveFormat(format, bytes.data(), bytes.size()));
    return bytes;
}

// 200 ms of a 440 Hz tone, 8 kHz 16-bit mono.
std::vector<std::int16_t> Tone() {
    std::vector<std::int16_t> samples(1600);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0));
    }
    return samples;
}

class GatewayRecords : public RecorderFixture {
protected:
    // Hand-made recordings only, so that every search result is known.
    devsim::RecorderServer& StartQuietRecorder(const char* name) {
        devsim::RecorderOptions options;
        options.name = name;
        options.recordings.now = At(2013, 3, 1);
        options.recordings.days = 0;
        options.recordings.lockedPercent = 0;
        return StartRecorder(options);
    }

    std::vector<RecordFileItem> Files(std::int32_t device, int channel) {
        std::vector<RecordFileItem> files;
        EXPECT_TRUE(
            manager_->FindRecordFiles(device, channel, At(2013, 1, 1), At(2013, 3, 1), files));
        return files;
    }
};

// A week of generated recordings: thousands of files, events and stretches, every one of
// them handed back, in the recorder's order, with the fields the workers read.
TEST_F(GatewayRecords, SearchLoopsDeliverEveryRecordOfAWeek) {
    devsim::RecorderOptions options;
    options.recordings.now = At(2013, 1, 8, 12);
    options.recordings.days = 7;
    options.recordings.fileSeconds = 300;
    options.recordings.lockedPercent = 20;
    devsim::RecorderServer& recorder = StartRecorder(options);
    std::int32_t device = LoggedIn(recorder, "dvr");
    devsim::RecordingModel& disks = recorder.Model().Recordings();
    const std::uint32_t from = At(2013, 1, 1);
    const std::uint32_t to = At(2013, 1, 9);

    std::vector<_qv_date_> dates;
    ASSERT_TRUE(manager_->FindRecordDates(device, dates));
    std::vector<devsim::RecordDate> expectedDates = disks.FindDates();
    ASSERT_EQ(dates.size(), expectedDates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        EXPECT_EQ(dates[i].day, expectedDates[i].day);
        EXPECT_EQ(dates[i].month, expectedDates[i].month);
        EXPECT_EQ(dates[i].year, expectedDates[i].year);
    }

    // Two channels into one list: the first channel's files, then the second's.
    std::vector<RecordFileItem> files;
    ASSERT_TRUE(manager_->FindRecordFiles(device, 2, from, to, files));
    const std::size_t firstChannelCount = files.size();
    ASSERT_TRUE(manager_->FindRecordFiles(device, 0, from, to, files));
    std::vector<devsim::RecordFile> expected = disks.FindFiles(2, from, to);
    std::vector<devsim::RecordFile> channel0 = disks.FindFiles(0, from, to);
    ASSERT_EQ(firstChannelCount, expected.size());
    expected.insert(expected.end(), channel0.begin(), channel0.end());
    ASSERT_EQ(files.size(), expected.size());
    ASSERT_GT(files.size(), 2000u) << "a week of 5-minute files";
    int locked = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i].deviceId, device);
        EXPECT_EQ(files[i].channel, expected[i].channel);
        EXPECT_EQ(files[i].locked, expected[i].locked ? 1u : 0u);
        EXPECT_EQ(files[i].start, expected[i].start);
        EXPECT_EQ(files[i].end, expected[i].end);
        EXPECT_EQ(files[i].sdkWord5, expected[i].sizeBytes);
        EXPECT_EQ(files[i].sdkWord6, expected[i].type);
        locked += files[i].locked != 0;
    }
    EXPECT_GT(locked, 0);

    const std::uint32_t mask = CORVANE_RECORD_MOTION | CORVANE_RECORD_SENSOR;
    std::vector<RecordEventItem> events;
    ASSERT_TRUE(manager_->FindRecordEvents(device, 1, mask, from, to, events));
    std::vector<devsim::RecordEvent> expectedEvents = disks.FindEvents(1, mask, from, to);
    ASSERT_EQ(events.size(), expectedEvents.size());
    ASSERT_FALSE(events.empty());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].deviceId, device);
        EXPECT_EQ(events[i].channel, 1);
        EXPECT_EQ(events[i].start, expectedEvents[i].start);
        EXPECT_EQ(events[i].end, expectedEvents[i].end);
        EXPECT_EQ(events[i].eventType, expectedEvents[i].type);
        EXPECT_NE(events[i].eventType & mask, 0u);
    }

    std::vector<RecordTimeItem> times;
    ASSERT_TRUE(manager_->FindRecordTimes(device, 3, from, to, times));
    std::vector<devsim::RecordSpan> spans = disks.FindTimes(3, from, to);
    ASSERT_EQ(times.size(), spans.size());
    ASSERT_FALSE(times.empty());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(times[i].deviceId, device);
        EXPECT_EQ(times[i].channel, 3);
        EXPECT_EQ(times[i].start, spans[i].start);
        EXPECT_EQ(times[i].end, spans[i].end);
    }
}

TEST_F(GatewayRecords, EmptyAndRefusedSearches) {
    devsim::RecorderServer& recorder = StartQuietRecorder("dvr");
    std::int32_t device = LoggedIn(recorder, "dvr");

    // Nothing recorded: the search opens, its first next ends it.
    std::vector<_qv_date_> dates;
    EXPECT_TRUE(manager_->FindRecordDates(device, dates));
    EXPECT_TRUE(dates.empty());
    std::vector<RecordFileItem> files;
    EXPECT_TRUE(manager_->FindRecordFiles(device, 0, At(2013, 1, 1), At(2013, 2, 1), files));
    EXPECT_TRUE(files.empty());
    std::vector<RecordEventItem> events;
    EXPECT_TRUE(manager_->FindRecordEvents(device, 0, 0xF, At(2013, 1, 1), At(2013, 2, 1), events));
    EXPECT_TRUE(events.empty());
    std::vector<RecordTimeItem> times;
    EXPECT_TRUE(manager_->FindRecordTimes(device, 0, At(2013, 1, 1), At(2013, 2, 1), times));
    EXPECT_TRUE(times.empty());

    // A channel the recorder does not have: the search does not open.
    EXPECT_FALSE(manager_->FindRecordFiles(device, 40, At(2013, 1, 1), At(2013, 2, 1), files));
    EXPECT_FALSE(
        manager_->FindRecordEvents(device, 40, 0xF, At(2013, 1, 1), At(2013, 2, 1), events));
    EXPECT_FALSE(manager_->FindRecordTimes(device, 40, At(2013, 1, 1), At(2013, 2, 1), times));
    EXPECT_TRUE(files.empty() && events.empty() && times.empty());

    // Whatever the list held stays: the loops only append.
    RecordTimeItem kept{7, 7, 7, 7};
    times.assign(1, kept);
    recorder.Model().Recordings().AddRecording(1, At(2013, 1, 5, 8), At(2013, 1, 5, 9),
                                               CORVANE_RECORD_SCHEDULE);
    EXPECT_TRUE(manager_->FindRecordTimes(device, 1, At(2013, 1, 1), At(2013, 2, 1), times));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].deviceId, 7);
    EXPECT_EQ(times[1].start, At(2013, 1, 5, 8));
    EXPECT_EQ(times[1].end, At(2013, 1, 5, 9));
}

// Lock, unlock and delete go to the device they are asked of, with that device's files;
// results are folded as the workers read them.
TEST_F(GatewayRecords, LockThenDeleteAcrossDevices) {
    devsim::RecorderServer& hall = StartQuietRecorder("hall");
    devsim::RecorderServer& yard = StartQuietRecorder("yard");
    devsim::RecordingModel& hallDisks = hall.Model().Recordings();
    devsim::RecordingModel& yardDisks = yard.Model().Recordings();
    ASSERT_TRUE(hallDisks.AddRecording(0, At(2013, 1, 5, 8), At(2013, 1, 5, 9, 30),
                                       CORVANE_RECORD_SCHEDULE));  // files 8:00, 8:30, 9:00
    ASSERT_TRUE(yardDisks.AddRecording(1, At(2013, 1, 6, 10), At(2013, 1, 6, 10, 45),
                                       CORVANE_RECORD_MOTION));  // files 10:00, 10:30
    std::int32_t hallId = LoggedIn(hall, "hall");
    std::int32_t yardId = LoggedIn(yard, "yard");

    std::vector<RecordFileItem> hallFiles = Files(hallId, 0);
    std::vector<RecordFileItem> yardFiles = Files(yardId, 1);
    ASSERT_EQ(hallFiles.size(), 3u);
    ASSERT_EQ(yardFiles.size(), 2u);
    std::vector<_corvane_rec_file> hallRecords;
    for (const RecordFileItem& item : hallFiles) {
        hallRecords.push_back(FileRecord(item));
    }
    std::vector<_corvane_rec_file> yardRecords;
    for (const RecordFileItem& item : yardFiles) {
        yardRecords.push_back(FileRecord(item));
    }

    EXPECT_EQ(manager_->LockFile(hallId, &hallRecords[1], 1), 1) << "locked: the SDK's 0 as 1";
    std::vector<RecordFileItem> now = Files(hallId, 0);
    EXPECT_EQ(now[0].locked, 0u);
    EXPECT_EQ(now[1].locked, 1u);
    EXPECT_EQ(now[2].locked, 0u);

    // Hall's files sent to the yard recorder: it knows none of them, and says so.
    EXPECT_EQ(manager_->DeleteRecFile(yardId, hallRecords.data(), 3), 3);
    EXPECT_EQ(Files(hallId, 0).size(), 3u);
    EXPECT_EQ(Files(yardId, 1).size(), 2u);

    // All three of hall: the locked one survives, the SDK's count of files not done returns.
    EXPECT_EQ(manager_->DeleteRecFile(hallId, hallRecords.data(), 3), 1);
    now = Files(hallId, 0);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].start, hallFiles[1].start);
    EXPECT_EQ(now[0].locked, 1u);

    EXPECT_EQ(manager_->DeleteRecFile(yardId, yardRecords.data(), 2), 1) << "both deleted";
    EXPECT_TRUE(Files(yardId, 1).empty());
    EXPECT_EQ(Files(hallId, 0).size(), 1u) << "the other recorder's delete touched hall";

    EXPECT_EQ(manager_->UnlockFile(hallId, &hallRecords[1], 1), 0) << "unlock: the SDK's 0";
    EXPECT_EQ(manager_->UnlockFile(hallId, &hallRecords[0], 1), 1) << "no such file any more";
    EXPECT_EQ(manager_->DeleteRecFile(hallId, &hallRecords[1], 1), 1);
    EXPECT_TRUE(Files(hallId, 0).empty());

    // A locked recording of the yard: locking again is fine, deleting it is not.
    ASSERT_TRUE(yardDisks.AddRecording(1, At(2013, 1, 7, 10), At(2013, 1, 7, 10, 10),
                                       CORVANE_RECORD_MANUAL, /*locked=*/true));
    yardFiles = Files(yardId, 1);
    ASSERT_EQ(yardFiles.size(), 1u);
    _corvane_rec_file lockedRecord = FileRecord(yardFiles[0]);
    EXPECT_EQ(manager_->LockFile(yardId, &lockedRecord, 1), 1);
    EXPECT_EQ(manager_->DeleteRecFile(yardId, &lockedRecord, 1), 1) << "one file not deleted";
    EXPECT_EQ(Files(yardId, 1).size(), 1u);
}

TEST_F(GatewayRecords, CodecsCodeATonePerFormatAndFollowTheSession) {
    devsim::RecorderServer& recorder = StartQuietRecorder("dvr");
    std::int32_t device = LoggedIn(recorder, "dvr");
    std::vector<std::int16_t> tone = Tone();
    const char* pcm = reinterpret_cast<const char*>(tone.data());

    for (std::uint16_t tag : {corvane::kWaveFormatALaw, corvane::kWaveFormatImaAdpcm}) {
        SCOPED_TRACE(tag);
        std::vector<std::uint8_t> format = WaveFormat(tag);
        const char* formatBytes = reinterpret_cast<const char*>(format.data());
        const int formatLength = static_cast<int>(format.size());
        int encoder = manager_->InitAudioEncoder(device, formatBytes, formatLength);
        int decoder = manager_->InitAudioDecoder(device, formatBytes, formatLength);
        ASSERT_GT(encoder, 0);
        ASSERT_GT(decoder, 0);

        char encoded[1620] = {};
        int encodedBytes = 0;
        ASSERT_EQ(manager_->EncodeAudioFrame(device, encoder, pcm, 3200, encoded, &encodedBytes),
                  1);
        // A-law: a byte a sample; IMA-ADPCM: nine 84-byte blocks and one of 79.
        EXPECT_EQ(encodedBytes, tag == corvane::kWaveFormatALaw ? 1600 : 835);
        std::vector<std::int16_t> decoded(1600);
        int decodedBytes = 0;
        ASSERT_EQ(
            manager_->DecodeAudioFrame(device, decoder, encoded, encodedBytes,
                                       reinterpret_cast<char*>(decoded.data()), &decodedBytes),
            1);
        ASSERT_EQ(decodedBytes, 3200);
        // After the first few milliseconds, in which IMA-ADPCM adapts its step.
        double errorEnergy = 0;
        double toneEnergy = 0;
        for (std::size_t i = 200; i < tone.size(); ++i) {
            double error = double(decoded[i]) - tone[i];
            errorEnergy += error * error;
            toneEnergy += double(tone[i]) * tone[i];
        }
        EXPECT_LT(errorEnergy, toneEnergy / 100) << "the tone did not survive (SNR below 20 dB)";

        // Released: the SDK refuses the handles (0), the gateway passes that on.
        manager_->ReleaseAudioDecoder(device, decoder);
        manager_->ReleaseAudioDecoder(device, encoder);
        EXPECT_EQ(
            manager_->DecodeAudioFrame(device, decoder, encoded, encodedBytes,
                                       reinterpret_cast<char*>(decoded.data()), &decodedBytes),
            0);
        EXPECT_EQ(manager_->EncodeAudioFrame(device, encoder, pcm, 3200, encoded, &encodedBytes),
                  0);
    }

    // The decoder calls find the device without the registry lock; a discarded session
    // must be gone for them too, and a new login must be found again.
    std::vector<std::uint8_t> format = WaveFormat(corvane::kWaveFormatALaw);
    const char* formatBytes = reinterpret_cast<const char*>(format.data());
    const int formatLength = static_cast<int>(format.size());
    int decoder = manager_->InitAudioDecoder(device, formatBytes, formatLength);
    ASSERT_GT(decoder, 0);
    manager_->StopAutoLogin();
    ASSERT_TRUE(manager_->ModifyDevice(device, "dvr", "127.0.0.1", recorder.Port(), "admin",
                                       "admin2"));  // drops the session
    char out[3200];
    int outBytes = 0;
    EXPECT_EQ(manager_->InitAudioDecoder(device, formatBytes, formatLength), -1);
    EXPECT_EQ(manager_->DecodeAudioFrame(device, decoder, "\x55\x55", 2, out, &outBytes), -1);
    EXPECT_EQ(manager_->InitAudioEncoder(device, formatBytes, formatLength), -1);
    EXPECT_EQ(manager_->EncodeAudioFrame(device, 1, out, 3200, out, &outBytes), 0);
    ASSERT_TRUE(
        manager_->ModifyDevice(device, "dvr", "127.0.0.1", recorder.Port(), "admin", "admin"));
    ASSERT_TRUE(manager_->StartAutoLogin());
    ASSERT_TRUE(WaitForLogin(device));
    decoder = manager_->InitAudioDecoder(device, formatBytes, formatLength);
    EXPECT_GT(decoder, 0);
    EXPECT_EQ(manager_->DecodeAudioFrame(device, decoder, "\x55\x55", 2, out, &outBytes), 1);
    EXPECT_EQ(outBytes, 4);

    manager_->Clear();
    EXPECT_EQ(manager_->InitAudioDecoder(device, formatBytes, formatLength), -1);
    EXPECT_EQ(manager_->DecodeAudioFrame(device, decoder, "\x55\x55", 2, out, &outBytes), -1);
    manager_->ReleaseAudioDecoder(device, decoder);  // nothing to find: no call, no crash
}

// A search of a stalled recorder waits for its answer; the frame callbacks of another device
// still get their audio decoded meanwhile, and its lookups answer.
TEST_F(GatewayRecords, DecoderCallsAndLookupsDoNotWaitForAStalledRecorder) {
    devsim::RecorderServer& slow = StartQuietRecorder("slow");
    devsim::RecorderServer& other = StartQuietRecorder("other");
    std::int32_t slowId = LoggedIn(slow, "slow");
    std::int32_t otherId = LoggedIn(other, "other");
    std::vector<std::uint8_t> format = WaveFormat(corvane::kWaveFormatALaw);
    int decoder = manager_->InitAudioDecoder(otherId, reinterpret_cast<const char*>(format.data()),
                                             static_cast<int>(format.size()));
    ASSERT_GT(decoder, 0);

    slow.SetStalled(true);
    ASSERT_TRUE(WaitFor([&] { return slow.ControlStalled(); }));
    std::atomic<bool> searchStarted{false};
    std::atomic<bool> searchDone{false};
    std::thread search([&] {
        searchStarted = true;
        std::vector<_qv_date_> dates;
        manager_->FindRecordDates(slowId, dates);
        searchDone = true;
    });
    EXPECT_TRUE(WaitFor([&] { return searchStarted.load(); }));
    // Neither a lookup nor the decoder waits for the search.
    EXPECT_GT(manager_->GetLoginId(otherId), 0);
    char out[3200];
    int outBytes = 0;
    int decodes = 0;
    for (int i = 0; i < 50; ++i) {
        decodes += manager_->DecodeAudioFrame(otherId, decoder, "\x55\x55\x55\x55", 4, out,
                                              &outBytes) == 1;
    }
    int another = manager_->InitAudioDecoder(otherId, reinterpret_cast<const char*>(format.data()),
                                             static_cast<int>(format.size()));
    manager_->ReleaseAudioDecoder(otherId, another);
    EXPECT_FALSE(searchDone.load()) << "the recorder answered although stalled";
    EXPECT_EQ(decodes, 50);
    EXPECT_GT(another, 0);

    slow.SetStalled(false);
    search.join();
}

void IgnoreFrame(int, _corvane_frame_info, const char*, void*) {}

// One recorder that stops answering holds up its own calls alone: lookups, a call and a live
// open and close of another recorder go on while a search of the stalled one waits out the
// SDK's time-out. The time of a round of the healthy recorder's calls is measured against
// the stalled search; the round with nothing stalled is reported beside it.
TEST_F(GatewayRecords, AStalledRecorderHoldsUpNoOtherDevice) {
    corvane::SetRequestTimeoutMs(5000);
    devsim::RecorderServer& stuck = StartQuietRecorder("stuck");
    devsim::RecorderServer& healthy = StartQuietRecorder("healthy");
    const std::int32_t stuckId = LoggedIn(stuck, "stuck");
    const std::int32_t healthyId = LoggedIn(healthy, "healthy");
    ChannelRecord channels[4] = {};
    manager_->GetDeviceChannels(healthyId, channels, 4);

    using Clock = std::chrono::steady_clock;
    auto healthyRound = [&] {
        const auto started = Clock::now();
        std::vector<DeviceTreeEntry> tree;
        EXPECT_TRUE(manager_->EnumDeviceTree(tree));
        DeviceRecord record{};
        EXPECT_TRUE(manager_->GetDeviceRecord(healthyId, record));
        std::vector<_qv_date_> dates;
        EXPECT_TRUE(manager_->FindRecordDates(healthyId, dates));
        const int play = manager_->LivePlay(channels[0].key, 1, &IgnoreFrame, nullptr);
        EXPECT_GT(play, 0);
        EXPECT_EQ(manager_->StopLivePlay(healthyId, play), 0);
        return Clock::now() - started;
    };
    Clock::duration unstalled{};
    for (int round = 0; round < 3; ++round) {
        unstalled = std::max(unstalled, healthyRound());
    }

    stuck.SetStalled(true);
    ASSERT_TRUE(WaitFor([&] { return stuck.ControlStalled(); }));
    std::atomic<bool> searchDone{false};
    Clock::duration searchTook{};
    std::thread search([&] {
        const auto started = Clock::now();
        std::vector<_qv_date_> dates;
        EXPECT_FALSE(manager_->FindRecordDates(stuckId, dates)) << "answered although stalled";
        searchTook = Clock::now() - started;
        searchDone = true;
    });
    Clock::duration worst{};
    int rounds = 0;
    while (!searchDone) {
        worst = std::max(worst, healthyRound());
        ++rounds;
    }
    search.join();
    stuck.SetStalled(false);

    auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    EXPECT_GE(rounds, 3) << "rounds of the healthy recorder during the stalled search";
    EXPECT_LT(worst * 4, searchTook)
        << "worst round " << ms(worst) << " ms during a stalled search of " << ms(searchTook)
        << " ms; " << ms(unstalled) << " ms with nothing stalled";
}

}  // namespace
