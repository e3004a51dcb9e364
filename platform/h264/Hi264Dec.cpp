#include "h264/Hi264Dec.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

struct Hi264DecInstance {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The copy of the unit being decoded, kept for the next unit instead of allocated per unit.
    AVBufferRef* unitBuffer = nullptr;
    bool draining = false;
    Hi264DecAttributes attributes{};
};

Hi264DecHandle Hi264DecCreate(const Hi264DecAttributes* attributes) {
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (h264 == nullptr) {
        return nullptr;
    }
    auto* instance = new Hi264DecInstance;
    if (attributes != nullptr) {
        instance->attributes = *attributes;
    }
    instance->codec = avcodec_alloc_context3(h264);
    instance->packet = av_packet_alloc();
    instance->frame = av_frame_alloc();
    bool ready =
        instance->codec != nullptr && instance->packet != nullptr && instance->frame != nullptr;
    if (ready) {
        // The pool runs one instance per thread; threads inside would only compete with it.
        instance->codec->thread_count = 1;
        instance->codec->thread_type = 0;
        ready = avcodec_open2(instance->codec, h264, nullptr) == 0;
    }
    if (!ready) {
        Hi264DecDestroy(instance);
        return nullptr;
    }
    return instance;
}

namespace {

// A padded copy of the unit in the instance's unit buffer: reused while the decoder holds no
// reference to it and it is long enough, replaced by one of the needed length otherwise.
bool CopyUnit(Hi264DecInstance* instance, const uint8_t* data, int32_t length) {
    const size_t needed = static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE;
    AVBufferRef*& buffer = instance->unitBuffer;
    if (buffer != nullptr && (!av_buffer_is_writable(buffer) || buffer->size < needed)) {
        av_buffer_unref(&buffer);
    }
    if (buffer == nullptr) {
        buffer = av_buffer_alloc(needed);
        if (buffer == nullptr) {
            return false;
        }
    }
    instance->packet->buf = av_buffer_ref(buffer);
    if (instance->packet->buf == nullptr) {
        return false;
    }
    std::memcpy(buffer->data, data, static_cast<size_t>(length));
    std::memset(buffer->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    instance->packet->data = buffer->data;
    instance->packet->size = length;
    return true;
}

bool IsPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

int32_t FillPicture(const AVFrame& frame, Hi264DecPicture* picture) {
    if (!IsPlanar420(frame.format) || frame.width <= 0 || frame.height <= 0 ||
        frame.linesize[0] <= 0 || frame.linesize[1] * 2 != frame.linesize[0] ||
        frame.linesize[2] != frame.linesize[1]) {
        return HI264DEC_ERR_FORMAT;
    }
    picture->luma = frame.data[0];
    picture->chromaU = frame.data[1];
    picture->chromaV = frame.data[2];
    picture->width = static_cast<uint32_t>(frame.width);
    picture->height = static_cast<uint32_t>(frame.height);
    picture->lumaStride = static_cast<uint32_t>(frame.linesize[0]);
    picture->chromaStride = static_cast<uint32_t>(frame.linesize[1]);
    return HI264DEC_OK;
}

}  // namespace

int32_t Hi264DecAU(Hi264DecHandle handle, const uint8_t* data, int32_t length, uint64_t timeStamp,
                   Hi264DecPicture* picture, uint32_t flags) {
    if (handle == nullptr || picture == nullptr || (length > 0 && data == nullptr)) {
        return HI264DEC_ERR_ARGUMENT;
    }
    // The previous picture's planes end here.
    av_frame_unref(handle->frame);

    bool sendFailed = false;
    if (length <= 0 || (flags & HI264DEC_FLAG_END_OF_STREAM) != 0) {
        if (!handle->draining) {
            avcodec_send_packet(handle->codec, nullptr);
            handle->draining = true;
        }
    } else {
        if (handle->draining) {
            avcodec_flush_buffers(handle->codec);
            handle->draining = false;
        }
        // The copy is padded as the parser requires.
        if (!CopyUnit(handle, data, length)) {
            return HI264DEC_ERR_ARGUMENT;
        }
        handle->packet->pts = static_cast<int64_t>(timeStamp);
        int sent = avcodec_send_packet(handle->codec, handle->packet);
        if (sent == AVERROR(EAGAIN)) {
            // A picture of an earlier unit is still waiting: give that one up for the new unit.
            avcodec_receive_frame(handle->codec, handle->frame);
            av_frame_unref(handle->frame);
            sent = avcodec_send_packet(handle->codec, handle->packet);
        }
        av_packet_unref(handle->packet);
        sendFailed = sent < 0;
    }

    int received = avcodec_receive_frame(handle->codec, handle->frame);
    if (received == 0) {
        // A picture libavcodec had to conceal is damaged data, not a picture of the stream.
        int32_t filled = handle->frame->decode_error_flags != 0 ||
                                 (handle->frame->flags & AV_FRAME_FLAG_CORRUPT) != 0
                             ? HI264DEC_ERR_STREAM
                             : FillPicture(*handle->frame, picture);
        if (filled != HI264DEC_OK) {
            av_frame_unref(handle->frame);
        }
        return filled;
    }
    if (received == AVERROR_EOF) {
        // Fully drained; the next unit restarts the decoder.
        return HI264DEC_NO_PICTURE;
    }
    if (received == AVERROR(EAGAIN)) {
        return sendFailed ? HI264DEC_ERR_STREAM : HI264DEC_NO_PICTURE;
    }
    return HI264DEC_ERR_STREAM;
}

void Hi264DecDestroy(Hi264DecHandle handle) {
    if (handle == nullptr) {
        return;
    }
    av_frame_free(&handle->frame);
    av_packet_free(&handle->packet);
    av_buffer_unref(&handle->unitBuffer);
    avcodec_free_context(&handle->codec);
    delete handle;
}
