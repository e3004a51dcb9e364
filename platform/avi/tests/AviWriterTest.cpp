/*
 * Writes encoded clips, some with an audio tone, into AVI files in a temporary folder and checks
 * what ffprobe reads back from them. Each round trip fetches a clip, opens the writer, feeds it
 * frame by frame, closes it and only then probes the file. Further cases cover a rate and audio
 * format that arrive after opening, a clip that starts between key frames, and calls that have to
 * fail, including picture size parsing on broken input.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "avi/AviWriter.h"
#include "avi/H264Sps.h"
#include "avi/tests/AviProbe.h"
#include "devsim/VideoClip.h"

namespace {

// Returns all that the command prints. The exit status is dropped and a failed popen gives an
// empty string, so callers notice a failure only by the text being different from what they
// expect.
std::string Run(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        out += buffer;
    }
    pclose(pipe);
    return out;
}

// "codec,width,height,frames" of every stream, as ffprobe reads the file.
std::string Probe(const std::string& path) {
    // An audio stream has no width or height, so its row is just codec and count, such as
    // "pcm_alaw,30". Error text joins the rows and makes an exact comparison fail with the reason
    // visible.
    return Run(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
        path + "' 2>&1");
}

class AviWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        folder = std::filesystem::temp_directory_path() / ("avi-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

}  // namespace

TEST_F(AviWriterTest, FilesOpenInFfprobeWithCodecSizeAndFrameCount) {
    struct Case {
        int width;
        int height;
        int frames;
        bool audio;
        const char* expected;
    };
    const Case cases[] = {
        {352, 288, 60, false, "h264,352,288,60\n"},
        {704, 576, 30, true, "h264,704,576,30\npcm_alaw,30\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        std::string error;
        auto clip = devsim::GetVideoClip(test.width, test.height, 0, &error);
        ASSERT_NE(clip, nullptr) << error;
        std::string path = (folder / ("clip" + std::to_string(test.width) + ".avi")).string();
        avi::AviAudioFormat alaw;
        // Tag 6 is A-law among the WAVE format tags; ffprobe names it pcm_alaw.
        alaw.formatTag = 6;
        avi::AviWriter writer;
        ASSERT_TRUE(writer.Open(path, 25, test.audio ? &alaw : nullptr, &error)) << error;
        for (int i = 0; i < test.frames; ++i) {
            // The index wraps, so a case may ask for more frames than the clip holds: with 50
            // frames in the clip, i = 50 takes frame 0 again.
            const auto& frame = clip->frames[static_cast<std::size_t>(i) % clip->frames.size()];
            ASSERT_TRUE(writer.WriteVideo(frame.data.data(), frame.data.size(), frame.key));
            if (test.audio) {
                const auto& tone = devsim::AudioToneFrame();
                ASSERT_TRUE(writer.WriteAudio(tone.data(), tone.size()));
            }
        }
        EXPECT_EQ(writer.VideoFrames(), static_cast<std::uint32_t>(test.frames));
        ASSERT_TRUE(writer.Close());
        std::string probe = Probe(path);
        // Audio packets are counted as frames by ffprobe: 30 chunks of 320 bytes.
        if (test.audio) {
            // With audio, the video row is compared with this literal and not with test.expected,
            // and the audio row is searched for its codec name alone. Another audio case of a
            // different size would need this line changed.
            EXPECT_EQ(probe.substr(0, probe.find('\n') + 1), "h264,704,576,30\n") << probe;
            EXPECT_NE(probe.find("pcm_alaw"), std::string::npos) << probe;
        } else {
            EXPECT_EQ(probe, test.expected);
        }
    }
}

// A stream's rate and audio may show only in its frames, after the file was made.
TEST_F(AviWriterTest, RateAndAudioFormatMayFollowTheOpen) {
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 0, &error);
    ASSERT_NE(clip, nullptr) << error;
    // Both passes open the file with room for audio. The second never supplies a format, and the
    // file must then show no audio stream at all.
    for (bool audio : {true, false}) {
        SCOPED_TRACE(audio);
        const std::string path = (folder / (audio ? "late-audio.avi" : "no-audio.avi")).string();
        avi::AviWriter writer;
        ASSERT_TRUE(writer.Open(path, 25, nullptr, &error, avi::AviWriter::OpenMode::CreateNew,
                                /*audioMayFollow=*/true))
            << error;
        // The probe below expects "12/1", so this call has to override the 25 given to Open, and
        // the refused 0 must leave 12 in force.
        EXPECT_TRUE(writer.SetFramesPerSecond(12));
        EXPECT_FALSE(writer.SetFramesPerSecond(0));
        avi::AviAudioFormat alaw;
        alaw.formatTag = 6;
        for (std::size_t i = 0; i < 40; ++i) {
            const auto& frame = clip->frames[i];
            ASSERT_TRUE(writer.WriteVideo(frame.data.data(), frame.data.size(), frame.key));
            if (audio) {
                // The format is offered again with every frame, but only the first call may
                // succeed. That call comes after a video frame has been written, so the format
                // need not precede the video.
                EXPECT_EQ(writer.SetAudioFormat(alaw), i == 0);
                const auto& tone = devsim::AudioToneFrame();
                ASSERT_TRUE(writer.WriteAudio(tone.data(), tone.size()));
            }
        }
        ASSERT_TRUE(writer.Close());
        ProbedAvi probed = ProbeAvi(path);
        EXPECT_TRUE(probed.ok) << probed.errors;
        EXPECT_EQ(probed.videoFrames, 40);
        EXPECT_EQ(probed.videoRate, "12/1");
        EXPECT_EQ(probed.audioCodec, audio ? "pcm_alaw" : "");
        EXPECT_EQ(probed.audioFrames, audio ? 40 : 0);
    }
    // Without the room, a format cannot be added.
    avi::AviWriter plain;
    ASSERT_TRUE(plain.Open((folder / "plain.avi").string(), 25, nullptr, &error));
    avi::AviAudioFormat alaw;
    EXPECT_FALSE(plain.SetAudioFormat(alaw));
}

// Dropped frames are no error: WriteVideo still returns true for them. Of the 40 frames passed in,
// 10 to 24 come before the key frame and are left out, while 25 to 49 remain, which gives the 25
// frames expected from the probe.
TEST_F(AviWriterTest, FramesBeforeTheFirstKeyFrameAreLeftOut) {
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 1, &error);
    ASSERT_NE(clip, nullptr) << error;
    std::string path = (folder / "late.avi").string();
    avi::AviWriter writer;
    ASSERT_TRUE(writer.Open(path, 25, nullptr, &error));
    // Start in the middle of a GOP: frames 10..49 hold one key frame, at 25.
    for (std::size_t i = 10; i < 50; ++i) {
        ASSERT_TRUE(writer.WriteVideo(clip->frames[i].data.data(), clip->frames[i].data.size(),
                                      clip->frames[i].key));
    }
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Probe(path), "h264,352,288,25\n");
}

TEST_F(AviWriterTest, FailuresAreReported) {
    avi::AviWriter writer;
    std::string error;
    // Open does not create missing folders. The same writer is opened again below, so a failed
    // Open must leave it usable.
    EXPECT_FALSE(writer.Open((folder / "missing" / "x.avi").string(), 25, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(writer.WriteVideo(reinterpret_cast<const std::uint8_t*>("\0\0\0\1"), 4, true));
    ASSERT_TRUE(writer.Open((folder / "empty.avi").string(), 25, nullptr, &error));
    EXPECT_FALSE(writer.Close());  // no frame, not a playable file

    // The low five bits of the byte after the start code give the NAL unit type: 0x65 gives 5, a
    // picture slice, so this unit has no SPS. In cutSps, 0x67 gives 7, an SPS, but the data ends
    // one byte later.
    const std::uint8_t noSps[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
    int width = 0, height = 0;
    EXPECT_FALSE(avi::ReadH264PictureSize(noSps, sizeof(noSps), &width, &height));
    const std::uint8_t cutSps[] = {0, 0, 0, 1, 0x67, 0x64};
    EXPECT_FALSE(avi::ReadH264PictureSize(cutSps, sizeof(cutSps), &width, &height));
    // A scaling list delta far outside -128..127 (it overflowed the list's arithmetic).
    const std::uint8_t hugeDelta[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x00, 0xAD,
                                      0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_FALSE(avi::ReadH264PictureSize(hugeDelta, sizeof(hugeDelta), &width, &height));
}
