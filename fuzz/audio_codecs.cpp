// The audio codecs: a wave format and the coded audio come from recorders (live and talk).
// Input: u16 length of a wave format, the format, then the coded audio; the audio is also
// encoded as PCM.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvane/AudioCodec.h"

using corvane::AudioCodecStatus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::size_t formatBytes = static_cast<std::size_t>(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    if (formatBytes > size) {
        formatBytes = size;
    }
    const std::uint8_t* audio = data + formatBytes;
    const std::size_t audioBytes = size - formatBytes;

    corvane::AudioDecoder decoder;
    if (decoder.Init(data, formatBytes) == AudioCodecStatus::Ok) {
        std::vector<std::uint8_t> pcm(corvane::DecodedBytes(decoder.Format(), audioBytes));
        std::size_t written = 0;
        if (decoder.Decode(audio, audioBytes, pcm.data(), pcm.size(), &written) ==
                AudioCodecStatus::Ok &&
            written > pcm.size()) {
            __builtin_trap();
        }
    }
    corvane::AudioEncoder encoder;
    if (encoder.Init(data, formatBytes) == AudioCodecStatus::Ok) {
        std::vector<std::uint8_t> coded(corvane::EncodedBytes(encoder.Format(), audioBytes));
        std::size_t written = 0;
        if (encoder.Encode(audio, audioBytes, coded.data(), coded.size(), &written) ==
                AudioCodecStatus::Ok &&
            written > coded.size()) {
            __builtin_trap();
        }
    }
    return 0;
}
