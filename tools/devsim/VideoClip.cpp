/*
 * Makes and reads H.264 test material: painted pictures encoded with libavcodec, clips loaded from
 * Annex B files, stamps read back from pictures, and small format and audio packets. Generated
 * video goes from a paint function through one shared encoding routine into a VideoClip. Loop
 * clips are cached for good by size and channel, while groups of one second sit in a bounded cache
 * with a lock for each entry. VideoTimeline picks single frames from those groups, and the cells
 * drawn into their pictures are what the stamp readers decode again.
 */
#include "devsim/VideoClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

#include "corvane/ByteOrder.h"
#include "corvane/RecorderProtocol.h"

namespace devsim {

namespace {

// Length of the loop clips encoded from now on; clips already in the cache keep theirs.
std::atomic<int> clipFrames{50};

// 5 x 7 glyphs, one row a byte, bit 4 leftmost.
const std::uint8_t* Glyph(char c) {
    static const std::uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const std::uint8_t letterA[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    static const std::uint8_t letterB[7] = {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E};
    static const std::uint8_t letterC[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    static const std::uint8_t letterH[7] = {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    static const std::uint8_t letterI[7] = {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E};
    static const std::uint8_t letterM[7] = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11};
    static const std::uint8_t letterN[7] = {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11};
    static const std::uint8_t letterS[7] = {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E};
    static const std::uint8_t letterU[7] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
    static const std::uint8_t dash[7] = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    static const std::uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    static const std::uint8_t dot[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    static const std::uint8_t blank[7] = {0};
    if (c >= '0' && c <= '9') {
        return digits[c - '0'];
    }
    switch (c) {
        case 'A':
            return letterA;
        case 'B':
            return letterB;
        case 'C':
            return letterC;
        case 'H':
            return letterH;
        case 'I':
            return letterI;
        case 'M':
            return letterM;
        case 'N':
            return letterN;
        case 'S':
            return letterS;
        case 'U':
            return letterU;
        case '-':
            return dash;
        case ':':
            return colon;
        case '.':
            return dot;
        // A character without a glyph is drawn as a dark blank that still takes its place, so text
        // with new letters needs them added above.
        default:
            return blank;
    }
}

void DrawText(AVFrame* frame, int x, int y, int scale, const char* text) {
    // Only the luma plane is written. Each glyph pixel becomes a square of `scale` by `scale`, and
    // a character advances 6 columns for 5 drawn, so at scale 2 the second one starts 12 pixels to
    // the right. Unlit pixels of the 5 x 7 box are painted dark, which keeps the text readable
    // over the moving pattern. Pixels outside the frame are dropped.
    for (int index = 0; text[index]; ++index) {
        const std::uint8_t* rows = Glyph(text[index]);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                bool on = (rows[row] >> (4 - column)) & 1;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        int px = x + (index * 6 + column) * scale + dx;
                        int py = y + row * scale + dy;
                        if (px >= 0 && py >= 0 && px < frame->width && py < frame->height) {
                            frame->data[0][py * frame->linesize[0] + px] = on ? 235 : 16;
                        }
                    }
                }
            }
        }
    }
}

// The moving pattern and the channel's tint; `index` counts frames and drives the motion.
void PaintPattern(AVFrame* frame, int channel, std::int64_t index) {
    int w = frame->width;
    int h = frame->height;
    // The bar moves 8 pixels a frame and wraps at the picture's width: at width 352, frame 50 puts
    // it at 400 % 352 = 48.
    int bar = static_cast<int>((index * 8) % w);
    int shift = static_cast<int>((index * 4) & 0xFF);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            // A diagonal ramp from 64 to 191, so the bar at 220 stands out wherever it is.
            int value = ((x + y + shift) & 0xFF) / 2 + 64;
            if (x >= bar && x < bar + w / 16) {
                value = 220;
            }
            row[x] = static_cast<std::uint8_t>(value);
        }
    }
    // In 64 bits: any channel number gives a tint.
    const auto tint = static_cast<std::int64_t>(channel);
    // The remainder is taken before the 32 is applied. Channel 3 gives blue 128 + 47 - 32 = 143
    // and red 128 - 5 + 32 = 155. Negative channels give negative remainders, and the results
    // still fit in a byte.
    const int blue = static_cast<int>(128 + (tint * 37) % 64 - 32);
    const int red = static_cast<int>(128 - (tint * 23) % 64 + 32);
    // In 4:2:0 the two colour planes have half the width and half the height of the luma plane.
    for (int y = 0; y < h / 2; ++y) {
        std::memset(frame->data[1] + y * frame->linesize[1], blue, w / 2);
        std::memset(frame->data[2] + y * frame->linesize[2], red, w / 2);
    }
}

int TextScale(const AVFrame* frame) {
    return frame->width >= 704 ? 4 : 2;
}

// The loop clip's picture: the channel and a clock counting from the loop's start.
void Paint(AVFrame* frame, int channel, int index, int framesPerSecond) {
    PaintPattern(frame, channel, index);
    int h = frame->height;
    int scale = TextScale(frame);
    char text[32];
    std::snprintf(text, sizeof(text), "CH%02d", channel + 1);
    DrawText(frame, 8 * scale, 8 * scale, scale, text);
    // At 25 frames a second, index 60 gives 2 seconds and 10 * 100 / 25 = 40 hundredths, drawn as
    // 00:00:02.40.
    int seconds = index / framesPerSecond;
    int hundredths = (index % framesPerSecond) * 100 / framesPerSecond;
    std::snprintf(text, sizeof(text), "00:%02d:%02d.%02d", seconds / 60, seconds % 60, hundredths);
    DrawText(frame, 8 * scale, h - 16 * scale, scale, text);
}

// Two rows of 24 cells, 8 pixels each way, cover 192 x 16 pixels in the top left corner.
// ReadKeyFrameStamp asks for a picture of at least that size, so a change here must be made there
// too.
constexpr int kStripeCells = 48;
constexpr int kStripeColumns = 24;
constexpr int kCellPixels = 8;

// Marker 1 0, the second (32 bits), the channel (7 bits), main stream (1 bit), and the sum
// of those 40 bits modulo 64 (6 bits); most significant bit first.
void StripeCells(std::int64_t second, int channel, bool mainStream, bool cells[kStripeCells]) {
    int at = 0;
    cells[at++] = true;
    cells[at++] = false;
    int ones = 0;
    auto put = [&](std::uint64_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            bool on = (value >> bit) & 1;
            ones += on ? 1 : 0;
            cells[at++] = on;
        }
    };
    // Values wider than their room lose their high bits: channel 130 is written as 2. The parts
    // add up to 2 + 32 + 7 + 1 + 6 = 48 cells, which fills the array exactly.
    put(static_cast<std::uint32_t>(second), 32);
    put(static_cast<std::uint32_t>(channel) & 0x7F, 7);
    put(mainStream ? 1 : 0, 1);
    // At most 40 bits can be set, so the count fits in 6 bits unchanged. Second 5 on channel 2 of
    // the main stream sets 2 + 1 + 1 = 4 bits.
    const int sum = ones & 0x3F;
    for (int bit = 5; bit >= 0; --bit) {
        cells[at++] = (sum >> bit) & 1;
    }
}

void DrawStripe(AVFrame* frame, const bool cells[kStripeCells]) {
    for (int cell = 0; cell < kStripeCells; ++cell) {
        // Cell 25 falls in the second row, at left 8 and top 8. Flat blocks near black and near
        // white leave a wide margin for coding losses when they are read back.
        int left = (cell % kStripeColumns) * kCellPixels;
        int top = (cell / kStripeColumns) * kCellPixels;
        for (int y = top; y < top + kCellPixels && y < frame->height; ++y) {
            for (int x = left; x < left + kCellPixels && x < frame->width; ++x) {
                frame->data[0][y * frame->linesize[0] + x] = cells[cell] ? 235 : 16;
            }
        }
    }
}

// A camera's bit rate at that picture width: CIF, D1, then 1080p and up.
int CameraBitRate(int width) {
    return width >= 1920 ? 4000000 : width >= 704 ? 1500000 : 384000;
}

// Noise that changes every frame over the whole picture, as a camera's sensor gives it.
void AddNoise(AVFrame* frame, std::int64_t index) {
    // The seed depends on the frame index alone, so painting the same frame again gives the same
    // noise.
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
    for (int y = 0; y < frame->height; ++y) {
        std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the change is -16 to 15. The clamp keeps the
            // result in the 16 to 235 range of video luma and from wrapping round in a byte.
            const int value = row[x] + static_cast<int>((state >> 27) & 31) - 16;
            row[x] = static_cast<std::uint8_t>(std::clamp(value, 16, 235));
        }
    }
}

// The picture of frame `index` (0-24) of recorder second `second`.
void PaintSecond(AVFrame* frame, int channel, bool mainStream, std::int64_t second, int index,
                 VideoLook look) {
    // The motion index runs on over the seconds, so frame 0 of one second continues the pattern
    // from frame 24 of the second before.
    PaintPattern(frame, channel, second * 25 + index);
    // Noise goes on before the stripe and the texts, so it does not disturb the cells that are
    // read back later.
    if (look == VideoLook::kCamera) {
        AddNoise(frame, second * 25 + index);
    }
    bool cells[kStripeCells];
    StripeCells(second, channel, mainStream, cells);
    DrawStripe(frame, cells);
    int scale = TextScale(frame);
    char text[48];
    std::snprintf(text, sizeof(text), "CH%02d %s", channel + 1, mainStream ? "MAIN" : "SUB");
    // Starts below the two stripe rows: at scale 4 that is 16 + 16 = 32 pixels down.
    DrawText(frame, 8 * scale, 2 * kCellPixels + 4 * scale, scale, text);
    std::time_t seconds = static_cast<std::time_t>(second);
    std::tm parts{};
    // The second is formatted as it stands, with no shift to the local time zone of the machine.
    gmtime_r(&seconds, &parts);
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    DrawText(frame, 8 * scale, frame->height - 12 * scale, scale, text);
}

// Encodes `count` pictures painted by `paint(frame, i)` as one group of pictures per
// `gop` frames, the first a key frame.
template <class PaintFrame>
std::shared_ptr<VideoClip> EncodePictures(int width, int height, int count, int gop,
                                          PaintFrame paint, std::string* error,
                                          std::int64_t bitRate = 0) {
    // Once a step has failed, `ok` keeps the later encoder calls from running, and success and
    // failure share one clean-up. `error` is written without a null test, so a caller must pass a
    // real string.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = "libx264 encoder not available in libavcodec";
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto clip = std::make_shared<VideoClip>();
    clip->width = width;
    clip->height = height;
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, clip->framesPerSecond};
    context->framerate = AVRational{clip->framesPerSecond, 1};
    context->gop_size = gop;
    // Without B-frames the packets come out in the order the pictures were painted.
    // VideoTimeline::FrameAt relies on this when it uses a frame number as an index into the clip.
    context->max_b_frames = 0;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = bitRate > 0 ? bitRate : width >= 704 ? 1000000 : 300000;
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    // The encoder's start-up and statistics lines would fill the simulator's log.
    av_opt_set(context->priv_data, "x264-params", "log=-1", 0);
    bool ok = avcodec_open2(context, codec, nullptr) == 0;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) == 0;
    // One round more than `count`: the last one sends a null frame, which makes the encoder give
    // out what it still holds.
    for (int index = 0; ok && index <= count; ++index) {
        int sent = 0;
        if (index < count) {
            // The encoder may still refer to the buffer of the picture before. This call gives the
            // frame a buffer of its own in that case, so painting does not change a picture
            // already handed over.
            ok = av_frame_make_writable(frame) == 0;
            paint(frame, index);
            frame->pts = index;
            // Key frames at every GOP boundary so that any loop point starts cleanly.
            frame->pict_type = index % gop == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            sent = avcodec_send_frame(context, frame);
        } else {
            sent = avcodec_send_frame(context, nullptr);
        }
        ok = ok && sent == 0;
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            EncodedFrame encoded;
            // A packet that opens with the three-byte start code gets one zero byte in front, so
            // 00 00 01 becomes 00 00 00 01. The vector is filled with zeros first, which supplies
            // that byte.
            std::size_t lead = packet->size >= 3 && packet->data[0] == 0 && packet->data[1] == 0 &&
                                       packet->data[2] == 1
                                   ? 1
                                   : 0;
            encoded.data.assign(lead + static_cast<std::size_t>(packet->size), 0);
            std::memcpy(encoded.data.data() + lead, packet->data,
                        static_cast<std::size_t>(packet->size));
            encoded.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            clip->frames.push_back(std::move(encoded));
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // A clip must open with a key frame, because a decoder that starts there has no earlier
    // picture to build on.
    if (!ok || clip->frames.empty() || !clip->frames.front().key) {
        *error = "H.264 encoding failed";
        return nullptr;
    }
    return clip;
}

std::shared_ptr<VideoClip> Encode(int width, int height, int channel, std::string* error) {
    // The frame rate is also passed as the group length, so a loop clip has a key frame at the
    // start of each of its seconds.
    const int framesPerSecond = VideoClip{}.framesPerSecond;
    return EncodePictures(
        width, height, clipFrames.load(), framesPerSecond,
        [&](AVFrame* frame, int index) { Paint(frame, channel, index, framesPerSecond); }, error);
}

}  // namespace

void SetVideoClipFrames(int frames) {
    // Fewer than 25 frames is raised to 25, so 10 gives 25 while 100 stays 100.
    clipFrames = frames < 25 ? 25 : frames;
}

std::shared_ptr<const VideoClip> GetVideoClip(int width, int height, int channel,
                                              std::string* error) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, int>, std::shared_ptr<const VideoClip>> clips;
    // Held while encoding too: two callers who want the same clip encode it once, and callers for
    // other clips wait meanwhile. A failure is not stored, so the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    auto key = std::make_tuple(width, height, channel);
    auto found = clips.find(key);
    if (found != clips.end()) {
        return found->second;
    }
    std::string why;
    auto clip = Encode(width, height, channel, &why);
    if (!clip) {
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    clips[key] = clip;
    return clip;
}

namespace {

// Where each NAL unit of an Annex B stream starts (past its start code) and ends.
struct NalUnit {
    std::size_t begin = 0;
    std::size_t end = 0;
    int type = 0;
};

// Goes from start code to start code and returns positions in `bytes`, not copies. The bytes 00 00
// 00 01 67 AA 00 00 01 68 give the unit 4 to 6 of type 7 and the unit 9 to 10 of type 8, with
// `end` one past the last byte. Anything before the first start code is ignored, and input without
// a start code gives an empty list.
std::vector<NalUnit> SplitNalUnits(const std::vector<std::uint8_t>& bytes) {
    std::vector<NalUnit> units;
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    auto nextStart = [&](std::size_t from, std::size_t* codeBegin) {
        for (std::size_t i = from; i + 3 <= size; ++i) {
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
                *codeBegin = i > from && bytes[i - 1] == 0 ? i - 1 : i;
                return i + 3;
            }
        }
        *codeBegin = size;
        return size;
    };
    std::size_t codeBegin = 0;
    at = nextStart(0, &codeBegin);
    while (at < size) {
        std::size_t followingCode = 0;
        const std::size_t following = nextStart(at, &followingCode);
        // Zero bytes before the next start code belong to no unit.
        std::size_t end = followingCode;
        // An H.264 unit does not end in a zero byte, so nothing that belongs to it is cut off
        // here.
        while (end > at && bytes[end - 1] == 0) {
            --end;
        }
        if (end > at) {
            units.push_back(NalUnit{at, end, bytes[at] & 0x1F});
        }
        at = following;
    }
    return units;
}

bool IsPictureSlice(int type) {
    // Type 5 is a slice of an IDR picture and type 1 a slice of another coded picture. Data
    // partitions, types 2 to 4, do not count as pictures here.
    return type == 1 || type == 5;
}

}  // namespace

// Reads the whole file, gathers its units into frames, checks that the first frame can start a
// stream, and decodes that one to learn the size. Failures go through `fail`, which puts the path
// before the reason and accepts a null `error`.
std::shared_ptr<const VideoClip> LoadVideoClipFile(const std::string& path, std::string* error) {
    // Beyond these a clip is no camera's: a frame must fit the client's decode slot.
    constexpr std::size_t kMaxFileBytes = 256u << 20;
    constexpr std::size_t kMaxFrameBytes = 1u << 20;
    auto fail = [&](const std::string& why) -> std::shared_ptr<const VideoClip> {
        if (error) {
            *error = path + ": " + why;
        }
        return nullptr;
    };
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return fail("cannot be read");
    }
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (length < 0 || static_cast<std::size_t>(length) > kMaxFileBytes) {
        return fail("larger than 256 MiB");
    }
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return fail("cannot be read");
    }
    auto clip = std::make_shared<VideoClip>();
    EncodedFrame current;
    bool currentHasPicture = false;
    // Units gathered without a picture slice are dropped here, which happens to parameter sets or
    // SEI left over at the end of the file.
    auto finish = [&] {
        if (currentHasPicture) {
            clip->frames.push_back(std::move(current));
        }
        current = EncodedFrame{};
        currentHasPicture = false;
    };
    for (const NalUnit& unit : SplitNalUnits(bytes)) {
        // A new access unit starts at a parameter set, an SEI or a delimiter after a picture,
        // or at a picture's first slice (first_mb_in_slice 0: the slice header's first bit).
        const bool firstSlice = IsPictureSlice(unit.type) && unit.end - unit.begin > 1 &&
                                (bytes[unit.begin + 1] & 0x80) != 0;
        // Types 6 to 9 are SEI, the two parameter sets and the delimiter. They open a frame only
        // if the current one already has a picture, so the sequence 7, 8, 5, 1 becomes the frame
        // 7, 8, 5 and the frame 1, given that both slices are first slices.
        const bool startsUnit = (unit.type >= 6 && unit.type <= 9) || firstSlice;
        if (currentHasPicture && startsUnit) {
            finish();
        }
        static const std::uint8_t kStartCode[4] = {0, 0, 0, 1};
        // Units are joined with the four-byte start code whichever form the file used, so a loaded
        // frame begins with 00 00 00 01.
        current.data.insert(current.data.end(), kStartCode, kStartCode + 4);
        current.data.insert(current.data.end(), bytes.begin() + static_cast<long>(unit.begin),
                            bytes.begin() + static_cast<long>(unit.end));
        if (current.data.size() > kMaxFrameBytes) {
            return fail("a frame of more than 1 MiB");
        }
        currentHasPicture = currentHasPicture || IsPictureSlice(unit.type);
        current.key = current.key || unit.type == 5;
    }
    finish();
    if (clip->frames.empty()) {
        return fail("no H.264 pictures");
    }
    const std::vector<std::uint8_t>& first = clip->frames.front().data;
    bool sps = false;
    bool pps = false;
    // The first frame must bring both parameter sets itself, since a decoder fed from the start of
    // the clip gets them from nowhere else.
    for (const NalUnit& unit : SplitNalUnits(first)) {
        sps = sps || unit.type == 7;
        pps = pps || unit.type == 8;
    }
    if (!clip->frames.front().key || !sps || !pps) {
        return fail("does not start with a key frame and its parameter sets");
    }
    // The size is what a decoder makes of the first picture.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (context && packet && frame && avcodec_open2(context, codec, nullptr) == 0) {
        std::vector<std::uint8_t> padded(first);
        // libavcodec may read a little past the end of a packet, so the copy gets zeroed padding.
        // The packet's size still counts only the real bytes.
        padded.resize(first.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = static_cast<int>(first.size());
        // The null packet marks the end of the stream, so the decoder gives out its single picture
        // without waiting for more input.
        if (avcodec_send_packet(context, packet) == 0 &&
            avcodec_send_packet(context, nullptr) == 0 &&
            avcodec_receive_frame(context, frame) == 0) {
            clip->width = frame->width;
            clip->height = frame->height;
        }
        // The packet only borrows the vector's memory, so the pointer is taken back before the
        // packet is freed.
        packet->data = nullptr;
        packet->size = 0;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (clip->width <= 0 || clip->height <= 0) {
        return fail("its first picture does not decode");
    }
    return clip;
}

std::shared_ptr<const VideoClip> GetVideoSecond(int width, int height, int channel, bool mainStream,
                                                std::int64_t second, int firstIndex, bool keyOnly,
                                                std::string* error, VideoLook look) {
    constexpr int kFramesPerSecond = 25;
    if (firstIndex < 0 || firstIndex >= kFramesPerSecond) {
        if (error) {
            *error = "frame index outside the second";
        }
        return nullptr;
    }
    // One slot a group of pictures: streams of the same channel and second share it, and
    // channels encode at once without waiting for each other.
    struct Slot {
        // Held while this slot's group is encoded. `lastUse` belongs to the lock of the map and
        // not to this one.
        std::mutex encoding;
        std::shared_ptr<const VideoClip> clip;
        std::uint64_t lastUse = 0;
    };
    using Key = std::tuple<int, int, int, bool, std::int64_t, int, bool, VideoLook>;
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<Slot>> slots;
    static std::uint64_t uses = 0;
    constexpr std::size_t kKeptSlots = 512;
    std::shared_ptr<Slot> slot;
    {
        // Under this lock the slot is only found or made; encoding waits until it is released. The
        // shared pointer keeps the slot alive even if another caller drops it from the map
        // meanwhile.
        std::lock_guard guard(lock);
        auto& found =
            slots[Key{width, height, channel, mainStream, second, firstIndex, keyOnly, look}];
        if (!found) {
            found = std::make_shared<Slot>();
        }
        slot = found;
        slot->lastUse = ++uses;
        if (slots.size() > kKeptSlots) {
            // Forget the least recently used half; streams keep what they hold.
            std::vector<std::uint64_t> ages;
            for (const auto& [key, kept] : slots) {
                ages.push_back(kept->lastUse);
            }
            // The middle use number is the cut. With 513 slots, 256 have a lower number and are
            // dropped, and 257 stay. The slot asked for just now has the highest number, so it is
            // kept.
            std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
            const std::uint64_t cut = ages[ages.size() / 2];
            for (auto it = slots.begin(); it != slots.end();) {
                it = it->second->lastUse < cut ? slots.erase(it) : std::next(it);
            }
        }
    }
    // A second caller for the same group waits here and then finds the clip ready.
    std::lock_guard encoding(slot->encoding);
    if (!slot->clip) {
        std::string why;
        // The group runs from the entry frame to the end of the second: entry at frame 20 gives
        // the 5 pictures 20 to 24, with 20 as the key frame.
        const int count = keyOnly ? 1 : kFramesPerSecond - firstIndex;
        slot->clip = EncodePictures(
            width, height, count, kFramesPerSecond,
            [&](AVFrame* frame, int index) {
                PaintSecond(frame, channel, mainStream, second, firstIndex + index, look);
            },
            &why, look == VideoLook::kCamera ? CameraBitRate(width) : 0);
        // The slot stays in the map without a clip, so a later call for the same group tries to
        // encode it again.
        if (!slot->clip) {
            if (error) {
                *error = why;
            }
            return nullptr;
        }
    }
    return slot->clip;
}

// Turns a time into a second and one of its 25 frames, loads the matching group if the current one
// does not serve, and returns a frame inside it. The pointer is into that group, so use it before
// the next call, which may replace the group.
const EncodedFrame* VideoTimeline::FrameAt(std::int64_t timeUs, bool keyOnly, std::string* error) {
    constexpr std::int64_t kFrameUs = 40000;
    // Rounds down below zero as well: -1 us becomes second -1, and the index is then 999999 /
    // 40000 = 24. Plain division would give second 0 and a negative remainder.
    const std::int64_t second = timeUs >= 0 ? timeUs / 1000000 : (timeUs - 999999) / 1000000;
    const int index = static_cast<int>((timeUs - second * 1000000) / kFrameUs);
    // Frame 7 after frame 6, or frame 0 after frame 24 of the second before, continues the stream.
    // The same frame again or a gap counts as a jump and enters with a new key frame.
    const bool follows = !keyOnly && current_ &&
                         ((second == second_ && index == lastIndex_ + 1) ||
                          (second == second_ + 1 && index == 0 && lastIndex_ == 24));
    if (!follows || second != second_) {
        // A new second starts at its own first frame; anything else enters where it is.
        const int entry = keyOnly || !follows ? index : 0;
        current_ = GetVideoSecond(width_, height_, channel_, mainStream_, second, entry, keyOnly,
                                  error, look_);
        if (!current_) {
            second_ = -1;
            return nullptr;
        }
        second_ = second;
        firstIndex_ = entry;
    }
    lastIndex_ = keyOnly ? -1 : index;
    // Positions count from the group's entry: after a jump to frame 10, frame 12 is at position 2.
    // From the next second on the entry is 0 and both numbers agree.
    const std::size_t at = static_cast<std::size_t>(keyOnly ? 0 : index - firstIndex_);
    if (at >= current_->frames.size()) {
        if (error) {
            *error = "frame missing from its group of pictures";
        }
        return nullptr;
    }
    return &current_->frames[at];
}

// Takes the cells in the order StripeCells writes them, so the two must change together. A missing
// marker returns the stamp untouched.
BurntInStamp ReadBurntInStampFromCells(const bool cells[48]) {
    BurntInStamp stamp;
    if (!cells[0] || cells[1]) {
        return stamp;
    }
    int at = 2;
    int ones = 0;
    auto take = [&](int bits) {
        std::uint64_t value = 0;
        for (int bit = 0; bit < bits; ++bit) {
            ones += cells[at] ? 1 : 0;
            value = (value << 1) | (cells[at++] ? 1 : 0);
        }
        return value;
    };
    stamp.second = static_cast<std::int64_t>(take(32));
    stamp.channel = static_cast<int>(take(7));
    stamp.mainStream = take(1) != 0;
    const int counted = ones & 0x3F;
    int sum = 0;
    for (int bit = 0; bit < 6; ++bit) {
        sum = (sum << 1) | (cells[at++] ? 1 : 0);
    }
    // A single wrong cell among the 40 counted ones changes the count by one and fails this test.
    // The other fields are filled in even then, so look at `valid` before using them.
    stamp.valid = sum == counted;
    return stamp;
}

// Decodes one picture and samples the stripe from its luma plane. The unit has to be a key frame
// with its parameter sets, because the decoder is new and sees nothing else. An empty unit, a
// failed decode or a picture smaller than 192 x 16 returns the stamp as constructed.
BurntInStamp ReadKeyFrameStamp(const std::vector<std::uint8_t>& unit) {
    BurntInStamp stamp;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (context && packet && frame && !unit.empty() &&
        avcodec_open2(context, codec, nullptr) == 0) {
        packet->data = const_cast<std::uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        if (avcodec_send_packet(context, packet) == 0 &&
            avcodec_send_packet(context, nullptr) == 0 &&
            avcodec_receive_frame(context, frame) == 0 && frame->width >= 192 &&
            frame->height >= 16) {
            // Rows are found through `linesize`, which can be larger than the picture's width.
            stamp = ReadBurntInStamp([&](int x, int y) {
                return static_cast<int>(frame->data[0][y * frame->linesize[0] + x]);
            });
        }
        packet->data = nullptr;
        packet->size = 0;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return stamp;
}

// Written in the layout of a BITMAPINFOHEADER, whose first value is its own length: 4 + 4 + 4 + 2
// + 2 + 4 + 4 + 16 = 40 bytes. A field added or widened here would make that value wrong.
std::vector<std::uint8_t> VideoFormatPacket(int width, int height) {
    std::vector<std::uint8_t> out;
    corvane::WireWriter w(out);
    w.U32(40);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(16);  // the decoder sizes its YUY2 pictures from this: 2 bytes a pixel
    w.U32(corvane::kFourccH264);
    // The size of one 4:2:0 picture, 12 bits a pixel: 352 x 288 gives 152064.
    w.U32(static_cast<std::uint32_t>(width * height * 3 / 2));
    w.Zeros(16);
    return out;
}

// Written in the layout of a WAVEFORMATEX, 18 bytes with no extra data: one channel at 8000
// samples a second. A-law takes one byte a sample, so the byte rate equals the sample rate and the
// block size is 1.
std::vector<std::uint8_t> AudioFormatPacket() {
    std::vector<std::uint8_t> out;
    corvane::WireWriter w(out);
    w.U16(corvane::kRecWaveFormatAlaw);
    w.U16(1);
    w.U32(8000);
    w.U32(8000);
    w.U16(1);
    w.U16(8);
    w.U16(0);
    return out;
}

// 320 samples at 8000 a second last 40 ms and hold exactly 20 periods of the tone, so frames sent
// one after the other join without a click. The frame is built on the first call and shared
// afterwards.
const std::vector<std::uint8_t>& AudioToneFrame() {
    static const std::vector<std::uint8_t> frame = [] {
        std::vector<std::uint8_t> out(320);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // 500 Hz tone at a quarter of full scale, A-law encoded.
            int sample = static_cast<int>(8000.0 * std::sin(2.0 * M_PI * 500.0 * i / 8000.0));
            int sign = sample < 0 ? 0x00 : 0x80;
            int magnitude = sample < 0 ? -sample : sample;
            if (magnitude > 32635) {
                magnitude = 32635;
            }
            // Finds the highest set bit, which picks the A-law segment. For a sample of 8000 the
            // search stops at 0x1000 with exponent 5; the mantissa is (8000 >> 8) & 15 = 15.
            int exponent = 7;
            for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) {
                --exponent;
            }
            int mantissa = (magnitude >> (exponent == 0 ? 4 : exponent + 3)) & 0x0F;
            // A-law inverts every other bit before sending, which is the XOR with 0x55. The sample
            // 8000 becomes 0xDF and leaves as 0x8A.
            out[i] = static_cast<std::uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
        }
        return out;
    }();
    return frame;
}

// Gives frame 0 of the loop clip's picture as a JPEG, painted by the same Paint but encoded in the
// full-range pixel format of MJPEG. `error` must point to a string, and a failure returns an empty
// vector.
std::vector<std::uint8_t> PatternPicture(int width, int height, int channel, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        *error = "MJPEG encoder not available in libavcodec";
        return {};
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, 25};
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->thread_count = 1;
    bool ok = avcodec_open2(context, codec, nullptr) == 0;
    frame->format = AV_PIX_FMT_YUVJ420P;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) == 0;
    std::vector<std::uint8_t> picture;
    if (ok) {
        Paint(frame, channel, 0, 25);
        frame->pts = 0;
        ok = avcodec_send_frame(context, frame) == 0 && avcodec_send_frame(context, nullptr) == 0 &&
             avcodec_receive_packet(context, packet) == 0;
    }
    if (ok) {
        // The bytes are copied out first, because releasing the packet gives up its buffer.
        picture.assign(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    if (picture.empty()) {
        *error = "JPEG encoding failed";
    }
    return picture;
}

}  // namespace devsim
