#include "h264/Hi264Dec.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace {

// A byte range of an access unit: one NAL unit with its start code, and its type.
struct UnitSpan {
    size_t begin = 0;
    size_t end = 0;
    int type = -1;
};

}  // namespace

struct Hi264DecInstance {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The copy of the unit being decoded, kept for the next unit instead of allocated per unit.
    AVBufferRef* unitBuffer = nullptr;
    bool draining = false;
    Hi264DecAttributes attributes{};
    // The sequence and picture parameter sets last given to libavcodec, when a unit brought
    // exactly one of each; empty when unknown. Cameras repeat them before every key frame and
    // libavcodec parses each again into new tables, so identical repeats are left out.
    std::vector<uint8_t> lastSequenceSet;
    std::vector<uint8_t> lastPictureSet;
    std::vector<UnitSpan> nals;  // of the unit being copied, kept for the next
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

constexpr int kNalSequenceSet = 7;
constexpr int kNalPictureSet = 8;

// The NAL units of the unit, each with its start code (a leading zero byte belongs to it);
// bytes before the first start code count as one more range.
void SplitUnit(const uint8_t* data, size_t length, std::vector<UnitSpan>* nals) {
    nals->clear();
    // The 01 bytes are found with memchr, which is far quicker than a loop over every byte.
    for (size_t from = 2; from < length;) {
        const void* found = std::memchr(data + from, 1, length - from);
        if (found == nullptr) {
            break;
        }
        const auto one = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
        from = one + 1;
        if (data[one - 1] != 0 || data[one - 2] != 0) {
            continue;
        }
        const size_t i = one - 2;
        const size_t begin = i > 0 && data[i - 1] == 0 ? i - 1 : i;
        if (!nals->empty()) {
            nals->back().end = begin;
        } else if (begin > 0) {
            nals->push_back(UnitSpan{0, begin});
        }
        nals->push_back(UnitSpan{begin, length, one + 1 < length ? data[one + 1] & 0x1F : -1});
    }
    if (nals->empty()) {
        nals->push_back(UnitSpan{0, length});
    }
}

// A parameter set without its start code and the zero bytes around it.
std::pair<const uint8_t*, const uint8_t*> SetBytes(const uint8_t* data, const UnitSpan& span) {
    size_t begin = span.begin;
    size_t end = span.end;
    while (end > begin && data[end - 1] == 0) {
        --end;
    }
    while (begin < end && data[begin] == 0) {
        ++begin;
    }
    return {data + begin + 1, data + end};  // past the start code's 01
}

// Marks the ranges of the unit that go to libavcodec: all of it, or all but the parameter
// sets when they repeat the last ones exactly. Allocates only when the sets change.
void ChooseKeptSpans(Hi264DecInstance* instance, const uint8_t* data) {
    std::vector<UnitSpan>& nals = instance->nals;
    const UnitSpan* sequence = nullptr;
    const UnitSpan* picture = nullptr;
    int parameterSets = 0;
    for (const UnitSpan& nal : nals) {
        if (nal.type == kNalSequenceSet || nal.type == kNalPictureSet) {
            ++parameterSets;
            (nal.type == kNalSequenceSet ? sequence : picture) = &nal;
        }
    }
    if (parameterSets == 0) {
        return;
    }
    if (parameterSets != 2 || sequence == nullptr || picture == nullptr) {
        instance->lastSequenceSet.clear();
        instance->lastPictureSet.clear();
        return;
    }
    const auto [sequenceBegin, sequenceEnd] = SetBytes(data, *sequence);
    const auto [pictureBegin, pictureEnd] = SetBytes(data, *picture);
    const bool repeated = !instance->lastSequenceSet.empty() &&
                          std::equal(sequenceBegin, sequenceEnd, instance->lastSequenceSet.begin(),
                                     instance->lastSequenceSet.end()) &&
                          std::equal(pictureBegin, pictureEnd, instance->lastPictureSet.begin(),
                                     instance->lastPictureSet.end());
    if (!repeated) {
        instance->lastSequenceSet.assign(sequenceBegin, sequenceEnd);
        instance->lastPictureSet.assign(pictureBegin, pictureEnd);
        return;
    }
    for (UnitSpan& nal : nals) {
        if (nal.type == kNalSequenceSet || nal.type == kNalPictureSet) {
            nal.end = nal.begin;
        }
    }
}

// A padded copy of the unit's kept ranges in the instance's unit buffer: reused while the
// decoder holds no reference to it and it is long enough, replaced by one of the needed
// length otherwise. Returns the bytes copied, or -1 without memory.
int32_t CopyUnit(Hi264DecInstance* instance, const uint8_t* data, int32_t length) {
    SplitUnit(data, static_cast<size_t>(length), &instance->nals);
    ChooseKeptSpans(instance, data);
    size_t kept = 0;
    for (const UnitSpan& span : instance->nals) {
        kept += span.end - span.begin;
    }
    if (kept == 0) {
        return 0;
    }
    const size_t needed = kept + AV_INPUT_BUFFER_PADDING_SIZE;
    AVBufferRef*& buffer = instance->unitBuffer;
    if (buffer != nullptr && (!av_buffer_is_writable(buffer) || buffer->size < needed)) {
        av_buffer_unref(&buffer);
    }
    if (buffer == nullptr) {
        buffer = av_buffer_alloc(needed);
        if (buffer == nullptr) {
            return -1;
        }
    }
    instance->packet->buf = av_buffer_ref(buffer);
    if (instance->packet->buf == nullptr) {
        return -1;
    }
    size_t at = 0;
    for (const UnitSpan& span : instance->nals) {
        std::memcpy(buffer->data + at, data + span.begin, span.end - span.begin);
        at += span.end - span.begin;
    }
    std::memset(buffer->data + kept, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    instance->packet->data = buffer->data;
    instance->packet->size = static_cast<int>(kept);
    return static_cast<int32_t>(kept);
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
            handle->lastSequenceSet.clear();
            handle->lastPictureSet.clear();
        }
        // The copy is padded as the parser requires; a unit of repeated parameter sets alone
        // leaves nothing to send.
        const int32_t copied = CopyUnit(handle, data, length);
        if (copied < 0) {
            return HI264DEC_ERR_ARGUMENT;
        }
        if (copied > 0) {
            handle->packet->pts = static_cast<int64_t>(timeStamp);
            int sent = avcodec_send_packet(handle->codec, handle->packet);
            if (sent == AVERROR(EAGAIN)) {
                // A picture of an earlier unit is still waiting: give it up for the new unit.
                avcodec_receive_frame(handle->codec, handle->frame);
                av_frame_unref(handle->frame);
                sent = avcodec_send_packet(handle->codec, handle->packet);
            }
            av_packet_unref(handle->packet);
            sendFailed = sent < 0;
        }
        if (sendFailed) {
            // What libavcodec kept of the sets is not known after a failure.
            handle->lastSequenceSet.clear();
            handle->lastPictureSet.clear();
        }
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
