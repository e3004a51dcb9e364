#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/DvrConfig.h"
#include "devsim/RecordingModel.h"

namespace devsim {

struct VideoClip;

struct Account {
    std::string user;
    std::string password;
    std::uint32_t level = 1;
    std::uint32_t rights = 0xFFFFFFFF;
    bool mayConfigure = true;
};

// What a simulated recorder is made of.
struct RecorderOptions {
    std::string name = "devsim recorder";
    // Told apart in device information; the program numbers its recorders 1, 2, ...
    int serialNumber = 1;
    int channels = 4;       // C
    int extraChannels = 0;  // E
    int audioChannels = 0;  // A: channels 0..A-1 carry audio
    int alarmInputs = 4;    // S
    int alarmOutputs = 2;   // O
    std::uint8_t deviceTypeCode = 10;
    int maxStreams = 256;  // live streams served at once
    std::vector<Account> accounts = {{"admin", "admin", 1, 0xFFFFFFFF, true}};

    // What the disks hold. The channel count is the recorder's (C + E); `now` 0 means the
    // clock when the recorder is made.
    RecordingOptions recordings;
    // Picture size of recorded video (playback and downloads).
    int recordWidth = 704;
    int recordHeight = 576;
    // Channels played back at once, over all playbacks; more are refused as busy.
    int maxPlaybackChannels = 64;
    // Talk: the recorder's codec (6 A-law, 17 IMA-ADPCM; 1 announces plain PCM, which the
    // client cannot code), and whether it plays a tone or echoes what it hears.
    std::uint16_t talkFormatTag = 6;
    bool talkEcho = false;
    // What the channels' pictures look like (devsim/VideoClip.h).
    bool cameraLikeVideo = false;
    // When set, every live stream, main and sub alike, replays this clip in a loop at its own
    // size instead of the channel's pictures (devsim/VideoClip.h).
    std::shared_ptr<const VideoClip> liveClip;
    // Configuration ids read as not found, answered with a reply shorter than its 12-byte
    // header, and whose writes are refused.
    std::vector<std::uint32_t> unservedConfigIds;
    std::vector<std::uint32_t> shortReplyConfigIds;
    std::vector<std::uint32_t> readOnlyConfigIds;
    // IP-camera configuration ids (corvane/IpcConfig.h) whose reads and writes are refused.
    std::vector<std::uint32_t> refusedIpcConfigIds;
    // Played frames carry no time (0), so a client never learns the playback position.
    bool playbackTimeUnknown = false;
};

// Item count and item size of a block on a recorder with these options.
std::uint32_t BlockItemCount(const corvane::DvrConfigGeometry& geometry,
                             const RecorderOptions& options);
std::uint32_t BlockItemBytes(const corvane::DvrConfigGeometry& geometry,
                             const RecorderOptions& options);

}  // namespace devsim
