#pragma once

// The recorder's audio codecs: G.711 A-law and IMA-ADPCM over 16-bit little-endian mono
// PCM, with their WAVEFORMATEX descriptions. Plain code, no I/O.
//
// IMA-ADPCM uses the WAV mono block: i16 first sample, u8 step index, u8 reserved, then
// two samples a byte, the earlier one in the low nibble; a block of B bytes holds
// 2 * (B - 4) + 1 samples. Each encoded chunk is whole blocks followed by at most one
// shorter block, so the decoder needs nothing but the block size to split it again. A short
// block whose sample count is even carries one padding nibble and decodes one sample
// longer (the format has no room to say otherwise); a 3200-byte chunk with the default
// block size (84 bytes, 161 samples) ends on an odd count and decodes back to 3200 bytes.
//
// Every call checks its lengths and never writes past the capacity it is given; a call
// that fails writes nothing to its output.

#include <cstddef>
#include <cstdint>

namespace corvane {

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatALaw = 6;
constexpr std::uint16_t kWaveFormatImaAdpcm = 17;

constexpr std::size_t kWaveFormatBytes = 18;      // WAVEFORMATEX up to and with its cbSize
constexpr std::size_t kImaAdpcmFormatBytes = 20;  // plus u16 samples per block
constexpr std::size_t kImaAdpcmHeaderBytes = 4;
constexpr std::uint16_t kImaAdpcmDefaultBlockAlign = 84;

// The client's talk path: it records 200 ms chunks of 8 kHz PCM and reserves this much for
// the encoded chunk of each format.
constexpr std::size_t kTalkPcmChunkBytes = 3200;
constexpr std::size_t kTalkImaAdpcmBufferBytes = 840;
constexpr std::size_t kTalkALawBufferBytes = 1620;

enum class AudioCodecStatus {
    Ok = 0,
    BadFormat,       // not a format these codecs handle, or an inconsistent one
    BadArgument,     // a null pointer where data is needed
    BadLength,       // PCM of an odd byte count, or an encoded tail too short for a header
    OutputTooSmall,  // the result does not fit the caller's capacity
    BadData,         // an encoded block that no encoder writes (step index above 88)
    NotReady,        // Encode or Decode before a successful Init
};

const char* AudioCodecStatusText(AudioCodecStatus status);

// The fields of a WAVEFORMATEX the codecs use. samplesPerBlock is the IMA-ADPCM extra
// field (0 for other formats).
struct AudioFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t samplesPerBlock = 0;
};

AudioFormat MakeALawFormat(std::uint32_t samplesPerSecond = 8000);
AudioFormat MakeImaAdpcmFormat(std::uint32_t samplesPerSecond = 8000,
                               std::uint16_t blockAlign = kImaAdpcmDefaultBlockAlign);

// Samples in one IMA-ADPCM block of `blockBytes` (at least the 4-byte header).
constexpr std::size_t ImaAdpcmSamplesPerBlock(std::size_t blockBytes) {
    return 2 * (blockBytes - kImaAdpcmHeaderBytes) + 1;
}

// Accepts tags 6 (mono, 8 bits, block align 1) and 17 (mono, 4 bits, block align of at
// least 4, samples per block matching it or 0 to derive it). Any sample rate above 0.
AudioCodecStatus CheckCodecFormat(const AudioFormat& format);

// The format as WAVEFORMATEX bytes (18, or 20 for IMA-ADPCM with its samples per block);
// returns the bytes written, 0 when the format is not a codec format or does not fit.
std::size_t WriteWaveFormat(const AudioFormat& format, std::uint8_t* out, std::size_t capacity);

// Reads a WAVEFORMATEX of `bytes` bytes; its cbSize extra bytes must lie within them.
// Only reads: whether the codecs take it is CheckCodecFormat's answer.
AudioCodecStatus ReadWaveFormat(const std::uint8_t* data, std::size_t bytes, AudioFormat* format);

// G.711 A-law of one sample (the top 13 bits count) and back.
std::uint8_t LinearToALaw(std::int16_t sample);
std::int16_t ALawToLinear(std::uint8_t code);

// Bytes that `pcmBytes` of PCM (an even count) encode to; 0 for a bad format or length.
std::size_t EncodedBytes(const AudioFormat& format, std::size_t pcmBytes);
// PCM bytes that `encodedBytes` decode to; 0 for a bad format or a tail shorter than a header.
std::size_t DecodedBytes(const AudioFormat& format, std::size_t encodedBytes);

// One direction of one stream: the IMA-ADPCM encoder carries its step index from chunk to
// chunk. Not shared between threads.
class AudioEncoder {
public:
    AudioCodecStatus Init(const AudioFormat& format);
    // From a WAVEFORMATEX as a recorder announces it.
    AudioCodecStatus Init(const std::uint8_t* waveFormat, std::size_t bytes);

    bool Ready() const { return ready_; }
    const AudioFormat& Format() const { return format_; }

    // Encodes the whole chunk into `out`; *outBytes is the encoded length (0 on failure).
    AudioCodecStatus Encode(const std::uint8_t* pcm, std::size_t pcmBytes, std::uint8_t* out,
                            std::size_t capacity, std::size_t* outBytes);

private:
    std::size_t EncodeImaAdpcmBlock(const std::uint8_t* pcm, std::size_t samples,
                                    std::uint8_t* out);

    AudioFormat format_;
    bool ready_ = false;
    int predictor_ = 0;
    int stepIndex_ = 0;
};

class AudioDecoder {
public:
    AudioCodecStatus Init(const AudioFormat& format);
    AudioCodecStatus Init(const std::uint8_t* waveFormat, std::size_t bytes);

    bool Ready() const { return ready_; }
    const AudioFormat& Format() const { return format_; }

    // Decodes the whole chunk into `out` as PCM; *outBytes is the PCM length (0 on failure).
    AudioCodecStatus Decode(const std::uint8_t* data, std::size_t dataBytes, std::uint8_t* out,
                            std::size_t capacity, std::size_t* outBytes);

private:
    std::size_t DecodeImaAdpcmBlock(const std::uint8_t* block, std::size_t blockBytes,
                                    std::uint8_t* out);

    AudioFormat format_;
    bool ready_ = false;
    int predictor_ = 0;
    int stepIndex_ = 0;
};

}  // namespace corvane
