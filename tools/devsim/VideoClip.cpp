#include "devsim/VideoClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "corvane/ByteOrder.h"
#include "corvane/RecorderProtocol.h"

namespace devsim {

namespace {

std::atomic<int> clipFrames{50};

// 5 x 7 glyphs, one row a byte, bit 4 leftmost.
const std::uint8_t* Glyph(char c) {
    static const std::uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const std::uint8_t letterC[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    static const std::uint8_t letterH[7] = {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    static const std::uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    static const std::uint8_t dot[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    static const std::uint8_t blank[7] = {0};
    if (c >= '0' && c <= '9') {
        return digits[c - '0'];
    }
    switch (c) {
        case 'C':
            return letterC;
        case 'H':
            return letterH;
        case ':':
            return colon;
        case '.':
            return dot;
        default:
            return blank;
    }
}

void DrawText(AVFrame* frame, int x, int y, int scale, const char* text) {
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

void Paint(AVFrame* frame, int channel, int index, int framesPerSecond) {
    int w = frame->width;
    int h = frame->height;
    int bar = (index * 8) % w;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            int value = ((x + y + index * 4) & 0xFF) / 2 + 64;
            if (x >= bar && x < bar + w / 16) {
                value = 220;
            }
            row[x] = static_cast<std::uint8_t>(value);
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        std::memset(frame->data[1] + y * frame->linesize[1], 128 + (channel * 37) % 64 - 32, w / 2);
        std::memset(frame->data[2] + y * frame->linesize[2], 128 - (channel * 23) % 64 + 32, w / 2);
    }
    int scale = w >= 704 ? 4 : 2;
    char text[32];
    std::snprintf(text, sizeof(text), "CH%02d", channel + 1);
    DrawText(frame, 8 * scale, 8 * scale, scale, text);
    int seconds = index / framesPerSecond;
    int hundredths = (index % framesPerSecond) * 100 / framesPerSecond;
    std::snprintf(text, sizeof(text), "00:%02d:%02d.%02d", seconds / 60, seconds % 60, hundredths);
    DrawText(frame, 8 * scale, h - 16 * scale, scale, text);
}

std::shared_ptr<VideoClip> Encode(int width, int height, int channel, std::string* error) {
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
    context->gop_size = clip->framesPerSecond;
    context->max_b_frames = 0;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = width >= 704 ? 1000000 : 300000;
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
    int total = clipFrames.load();
    for (int index = 0; ok && index <= total; ++index) {
        int sent = 0;
        if (index < total) {
            ok = av_frame_make_writable(frame) == 0;
            Paint(frame, channel, index, clip->framesPerSecond);
            frame->pts = index;
            // Key frames at every GOP boundary so that any loop point starts cleanly.
            frame->pict_type =
                index % clip->framesPerSecond == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            sent = avcodec_send_frame(context, frame);
        } else {
            sent = avcodec_send_frame(context, nullptr);
        }
        ok = ok && sent == 0;
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            EncodedFrame encoded;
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
    if (!ok || clip->frames.empty() || !clip->frames.front().key) {
        *error = "H.264 encoding failed";
        return nullptr;
    }
    return clip;
}

}  // namespace

void SetVideoClipFrames(int frames) {
    clipFrames = frames < 25 ? 25 : frames;
}

std::shared_ptr<const VideoClip> GetVideoClip(int width, int height, int channel,
                                              std::string* error) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, int>, std::shared_ptr<const VideoClip>> clips;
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

std::vector<std::uint8_t> VideoFormatPacket(int width, int height) {
    std::vector<std::uint8_t> out;
    corvane::WireWriter w(out);
    w.U32(40);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(16);  // the decoder sizes its YUY2 pictures from this: 2 bytes a pixel
    w.U32(corvane::kFourccH264);
    w.U32(static_cast<std::uint32_t>(width * height * 3 / 2));
    w.Zeros(16);
    return out;
}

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
            int exponent = 7;
            for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) {
                --exponent;
            }
            int mantissa = (magnitude >> (exponent == 0 ? 4 : exponent + 3)) & 0x0F;
            out[i] = static_cast<std::uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
        }
        return out;
    }();
    return frame;
}

}  // namespace devsim
