/*
 * Makes H.264 test material in three steps: a computed picture, its encoding through libx264, and
 * a plain libavcodec decode that gives the pictures to compare with. The picture depends only on
 * size and index, so a frame's source can be made again at will. Encoder and decoder are both fed
 * one item and emptied before the next, then flushed with a null input at the end. Results are
 * copied into vectors, so nothing returned depends on a libavcodec buffer.
 */
#include "TestStream.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace teststream {

// The chroma planes have half the width and height, rounded down, so sizes are expected to be
// even.
PlanarPicture MovingPatternSource(int width, int height, int index) {
    PlanarPicture picture;
    picture.width = width;
    picture.height = height;
    picture.luma.resize(static_cast<size_t>(width) * height);
    picture.chromaU.resize(static_cast<size_t>(width / 2) * (height / 2));
    picture.chromaV.resize(picture.chromaU.size());
    // Diagonal bands that slide, with a bright box crossing the picture.
    int boxX = (index * 7) % (width > 32 ? width - 32 : 1);
    // The modulus keeps the 32-pixel box wholly inside: at height 288 it is 256, so index 90 gives
    // 270 % 256 = 14. A height of 32 or less uses 1, which pins the box to row 0 and avoids a
    // modulus of zero or below.
    int boxY = (index * 3) % (height > 32 ? height - 32 : 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool inBox = x >= boxX && x < boxX + 32 && y >= boxY && y < boxY + 32;
            // Bands stay within 16 to 215, so the box at 235 stands out from them. For x = 10, y =
            // 5, index = 3 the sum is 10 + 10 + 12 = 32, giving 48.
            int value = inBox ? 235 : 16 + ((x + 2 * y + 4 * index) % 200);
            picture.luma[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            size_t at = static_cast<size_t>(y) * (width / 2) + x;
            // Both chroma planes stay within 64 to 191; U slides sideways by one sample a frame, V
            // vertically by two.
            picture.chromaU[at] = static_cast<uint8_t>(64 + ((x + index) % 128));
            picture.chromaV[at] = static_cast<uint8_t>(64 + ((y + 2 * index) % 128));
        }
    }
    return picture;
}

namespace {

// Takes packets until the encoder has no more to give for now, or has ended. The bytes are copied
// out before the packet is released for the next round.
void CollectPackets(AVCodecContext* encoder, AVPacket* packet, std::vector<EncodedFrame>* out) {
    while (avcodec_receive_packet(encoder, packet) == 0) {
        EncodedFrame frame;
        frame.data.assign(packet->data, packet->data + packet->size);
        frame.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        out->push_back(std::move(frame));
        av_packet_unref(packet);
    }
}

}  // namespace

std::vector<EncodedFrame> EncodeMovingPattern(int width, int height, int frameCount,
                                              int gopLength) {
    // The encoder's statistics and the decoder's complaints about damaged test data are noise.
    av_log_set_level(AV_LOG_FATAL);
    std::vector<EncodedFrame> frames;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr) {
        return frames;
    }
    AVCodecContext* encoder = avcodec_alloc_context3(x264);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, 25};
    encoder->framerate = AVRational{25, 1};
    // Equal longest and shortest distances, with scene-cut detection off below, put key frames at
    // fixed places: 0, 25 and 50 for a gopLength of 25.
    encoder->gop_size = gopLength;
    encoder->keyint_min = gopLength;
    encoder->max_b_frames = 0;
    encoder->thread_count = 1;
    encoder->bit_rate = static_cast<int64_t>(width) * height * 3;
    av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
    // Turns off the encoder's lookahead and frame delay, so a frame's packet can be collected
    // right after the frame is sent. Private options like these have to be set before
    // avcodec_open2.
    av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
    av_opt_set(encoder->priv_data, "x264-params", "scenecut=0", 0);
    bool ok = avcodec_open2(encoder, x264, nullptr) == 0;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    ok = ok && av_frame_get_buffer(picture, 0) == 0;
    for (int index = 0; ok && index < frameCount; ++index) {
        // The encoder may still hold a reference to the last frame's buffer. This gives the frame
        // a buffer of its own in that case, so the writes below cannot change a picture already
        // sent.
        ok = av_frame_make_writable(picture) == 0;
        PlanarPicture source = MovingPatternSource(width, height, index);
        for (int y = 0; ok && y < height; ++y) {
            // Rows are copied one at a time because linesize may exceed the width through
            // alignment padding.
            std::memcpy(picture->data[0] + y * picture->linesize[0], &source.luma[y * width],
                        width);
        }
        for (int y = 0; ok && y < height / 2; ++y) {
            std::memcpy(picture->data[1] + y * picture->linesize[1],
                        &source.chromaU[y * (width / 2)], width / 2);
            std::memcpy(picture->data[2] + y * picture->linesize[2],
                        &source.chromaV[y * (width / 2)], width / 2);
        }
        picture->pts = index;
        ok = ok && avcodec_send_frame(encoder, picture) == 0;
        CollectPackets(encoder, packet, &frames);
    }
    if (ok) {
        // A null frame starts the flush, which releases packets the encoder still holds.
        avcodec_send_frame(encoder, nullptr);
        CollectPackets(encoder, packet, &frames);
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&encoder);
    // All or nothing: callers index frames by picture number, so a partial list is dropped.
    if (!ok || static_cast<int>(frames.size()) != frameCount) {
        frames.clear();
    }
    return frames;
}

std::vector<PlanarPicture> ReferenceDecode(const std::vector<EncodedFrame>& frames) {
    std::vector<PlanarPicture> pictures;
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* decoder = avcodec_alloc_context3(h264);
    decoder->thread_count = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Copies each ready picture row by row without the stride padding, so the planes come out
    // tightly packed.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            PlanarPicture picture;
            picture.width = frame->width;
            picture.height = frame->height;
            int chromaWidth = frame->width / 2;
            int chromaHeight = frame->height / 2;
            for (int y = 0; y < frame->height; ++y) {
                const uint8_t* row = frame->data[0] + y * frame->linesize[0];
                picture.luma.insert(picture.luma.end(), row, row + frame->width);
            }
            for (int y = 0; y < chromaHeight; ++y) {
                const uint8_t* u = frame->data[1] + y * frame->linesize[1];
                const uint8_t* v = frame->data[2] + y * frame->linesize[2];
                picture.chromaU.insert(picture.chromaU.end(), u, u + chromaWidth);
                picture.chromaV.insert(picture.chromaV.end(), v, v + chromaWidth);
            }
            pictures.push_back(std::move(picture));
            av_frame_unref(frame);
        }
    };
    if (avcodec_open2(decoder, h264, nullptr) == 0) {
        for (const EncodedFrame& encoded : frames) {
            // av_new_packet adds the zeroed padding that libavcodec's bitstream readers need past
            // the data, which the vector's own storage does not provide.
            if (av_new_packet(packet, static_cast<int>(encoded.data.size())) != 0) {
                break;
            }
            std::memcpy(packet->data, encoded.data.data(), encoded.data.size());
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return pictures;
}

// Expects an even width and height. At width 4, pixel x = 3, y = 1 lands at out = 14 with chroma
// index 1: byte 14 is luma[7] and byte 15 is chromaV[1].
std::vector<uint8_t> ReferenceYuy2(const PlanarPicture& picture) {
    std::vector<uint8_t> packed(static_cast<size_t>(picture.width) * picture.height * 2);
    int chromaWidth = picture.width / 2;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            size_t out = (static_cast<size_t>(y) * picture.width + x) * 2;
            size_t chroma = static_cast<size_t>(y / 2) * chromaWidth + x / 2;
            packed[out] = picture.luma[static_cast<size_t>(y) * picture.width + x];
            packed[out + 1] = (x % 2 == 0) ? picture.chromaU[chroma] : picture.chromaV[chroma];
        }
    }
    return packed;
}

}  // namespace teststream
