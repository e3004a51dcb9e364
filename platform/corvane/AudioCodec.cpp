/*
 * Converts 16-bit little-endian mono PCM to and from A-law and IMA ADPCM, and reads and writes the
 * wave format header that describes such audio. Init on an encoder or decoder checks the format
 * and resets the predictor state; until it succeeds, Encode and Decode return NotReady. Both
 * compute the output size first and refuse a buffer that is too small before writing to it. A-law
 * maps samples one by one, while ADPCM works in blocks whose header restarts the predictor.
 * Encoder and decoder run the same predictor step, which keeps their states equal.
 */
#include "corvane/AudioCodec.h"

#include <algorithm>

namespace corvane {

namespace {

// Quantiser step sizes, growing by roughly a tenth per entry. The step index selects one and must
// stay within 0..88.
constexpr int kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaMaxStepIndex = 88;
// Change of the step index per nibble. Bit 3 is only the sign, so both halves are equal: small
// magnitudes (0-3) lower the index by one, larger ones raise it by 2 to 8.
constexpr int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// A-law segment ends of the 13-bit magnitude.
constexpr int kALawSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

// Built from single bytes, so the input needs no alignment and the host's byte order does not
// matter.
std::uint16_t LoadU16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t LoadU32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

void StoreU16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void StoreU32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::int16_t LoadSample(const std::uint8_t* in) {
    return static_cast<std::int16_t>(LoadU16(in));
}

void StoreSample(std::uint8_t* out, int sample) {
    StoreU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)));
}

std::size_t SamplesPerBlock(const AudioFormat& format) {
    return ImaAdpcmSamplesPerBlock(format.blockAlign);
}

// The format with the IMA-ADPCM samples per block filled in where it fits its field.
AudioFormat WithSamplesPerBlock(AudioFormat format) {
    // CheckCodecFormat lets a count of 0 through as "not given"; here it is derived from the block
    // size. A count too large for 16 bits stays 0.
    if (format.formatTag == kWaveFormatImaAdpcm && format.samplesPerBlock == 0) {
        std::size_t samples = ImaAdpcmSamplesPerBlock(format.blockAlign);
        format.samplesPerBlock = samples <= 0xFFFF ? static_cast<std::uint16_t>(samples) : 0;
    }
    return format;
}

// One step of the IMA-ADPCM predictor, shared by encoder and decoder so that both stay in
// the same state.
void ImaAdpcmUpdate(int nibble, int* predictor, int* stepIndex) {
    // The nibble's low three bits stand for step, step/2 and step/4; the step/8 always added puts
    // the result in the middle of the quantised interval. With index 8 (step 16), nibble 5 gives 2
    // + 16 + 4 = 22 and moves the index to 12. The clamps keep the predictor in 16 bits and the
    // index inside the step table.
    int step = kImaStepTable[*stepIndex];
    int difference = step >> 3;
    if (nibble & 4) {
        difference += step;
    }
    if (nibble & 2) {
        difference += step >> 1;
    }
    if (nibble & 1) {
        difference += step >> 2;
    }
    *predictor += (nibble & 8) ? -difference : difference;
    *predictor = std::clamp(*predictor, -32768, 32767);
    *stepIndex = std::clamp(*stepIndex + kImaIndexTable[nibble], 0, kImaMaxStepIndex);
}

// Finds the nibble by trying step, step/2 and step/4 against what is left of the difference. With
// predictor 100, index 8 (step 16) and sample 120, the difference 20 takes 16, leaves 4, skips 8
// and takes 4: nibble 5.
int ImaAdpcmEncodeSample(int sample, int* predictor, int* stepIndex) {
    int step = kImaStepTable[*stepIndex];
    int difference = sample - *predictor;
    int nibble = 0;
    if (difference < 0) {
        nibble = 8;
        difference = -difference;
    }
    if (difference >= step) {
        nibble |= 4;
        difference -= step;
    }
    step >>= 1;
    if (difference >= step) {
        nibble |= 2;
        difference -= step;
    }
    step >>= 1;
    if (difference >= step) {
        nibble |= 1;
    }
    // The encoder goes on from the value the decoder will rebuild (122 in the example), not from
    // the true sample 120, so rounding errors are corrected by later nibbles and do not add up.
    ImaAdpcmUpdate(nibble, predictor, stepIndex);
    return nibble;
}

}  // namespace

const char* AudioCodecStatusText(AudioCodecStatus status) {
    // Without a default case a compiler can warn about a status that is missing here; a value
    // outside the enumeration ends at "unknown".
    switch (status) {
        case AudioCodecStatus::Ok:
            return "ok";
        case AudioCodecStatus::BadFormat:
            return "unsupported audio format";
        case AudioCodecStatus::BadArgument:
            return "missing buffer";
        case AudioCodecStatus::BadLength:
            return "bad audio length";
        case AudioCodecStatus::OutputTooSmall:
            return "output buffer too small";
        case AudioCodecStatus::BadData:
            return "corrupt audio data";
        case AudioCodecStatus::NotReady:
            return "codec not initialised";
    }
    return "unknown";
}

AudioFormat MakeALawFormat(std::uint32_t samplesPerSecond) {
    AudioFormat format;
    format.formatTag = kWaveFormatALaw;
    format.channels = 1;
    format.samplesPerSecond = samplesPerSecond;
    format.averageBytesPerSecond = samplesPerSecond;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    return format;
}

AudioFormat MakeImaAdpcmFormat(std::uint32_t samplesPerSecond, std::uint16_t blockAlign) {
    AudioFormat format;
    format.formatTag = kWaveFormatImaAdpcm;
    format.channels = 1;
    format.samplesPerSecond = samplesPerSecond;
    format.blockAlign = blockAlign;
    format.bitsPerSample = 4;
    // A block smaller than its header has no sample count to divide by, so both derived fields
    // keep their defaults; CheckCodecFormat rejects such a format later.
    if (blockAlign >= kImaAdpcmHeaderBytes) {
        std::size_t samples = ImaAdpcmSamplesPerBlock(blockAlign);
        format.samplesPerBlock = samples <= 0xFFFF ? static_cast<std::uint16_t>(samples) : 0;
        // The product is taken in 64 bits because rate times block size can exceed 32. For 8000 Hz
        // and 256-byte blocks of 505 samples the result is 4055.
        format.averageBytesPerSecond =
            static_cast<std::uint32_t>(std::uint64_t{samplesPerSecond} * blockAlign / samples);
    }
    return format;
}

// The gate that the size functions, WriteWaveFormat and both Init methods go through: mono only, a
// nonzero rate, and the sample and block sizes of the codec. The average byte rate is not
// compared.
AudioCodecStatus CheckCodecFormat(const AudioFormat& format) {
    if (format.channels != 1 || format.samplesPerSecond == 0) {
        return AudioCodecStatus::BadFormat;
    }
    if (format.formatTag == kWaveFormatALaw) {
        bool ok = format.bitsPerSample == 8 && format.blockAlign == 1;
        return ok ? AudioCodecStatus::Ok : AudioCodecStatus::BadFormat;
    }
    if (format.formatTag == kWaveFormatImaAdpcm) {
        if (format.bitsPerSample != 4 || format.blockAlign < kImaAdpcmHeaderBytes) {
            return AudioCodecStatus::BadFormat;
        }
        if (format.samplesPerBlock != 0 &&
            format.samplesPerBlock != ImaAdpcmSamplesPerBlock(format.blockAlign)) {
            return AudioCodecStatus::BadFormat;
        }
        return AudioCodecStatus::Ok;
    }
    return AudioCodecStatus::BadFormat;
}

// Returns the bytes written, or 0 with the buffer untouched when the format is unsupported, the
// buffer is null or the capacity is too small.
std::size_t WriteWaveFormat(const AudioFormat& format, std::uint8_t* out, std::size_t capacity) {
    if (CheckCodecFormat(format) != AudioCodecStatus::Ok || out == nullptr) {
        return 0;
    }
    bool adpcm = format.formatTag == kWaveFormatImaAdpcm;
    std::size_t bytes = adpcm ? kImaAdpcmFormatBytes : kWaveFormatBytes;
    if (capacity < bytes) {
        return 0;
    }
    StoreU16(out + 0, format.formatTag);
    StoreU16(out + 2, format.channels);
    StoreU32(out + 4, format.samplesPerSecond);
    StoreU32(out + 8, format.averageBytesPerSecond);
    StoreU16(out + 12, format.blockAlign);
    StoreU16(out + 14, format.bitsPerSample);
    // Counts only the bytes after the basic structure, so it is 0 for A-law.
    StoreU16(out + 16, static_cast<std::uint16_t>(bytes - kWaveFormatBytes));
    if (adpcm) {
        // Computed from the block size and not taken from the struct, so a format whose count was
        // left at 0 still gets the real number.
        std::size_t samples = ImaAdpcmSamplesPerBlock(format.blockAlign);
        StoreU16(out + 18, samples <= 0xFFFF ? static_cast<std::uint16_t>(samples) : 0);
    }
    return bytes;
}

// Only parses: an unsupported format still returns Ok, and the Init methods check it afterwards.
// On failure the caller's format is left as it was.
AudioCodecStatus ReadWaveFormat(const std::uint8_t* data, std::size_t bytes, AudioFormat* format) {
    if (data == nullptr || format == nullptr) {
        return AudioCodecStatus::BadArgument;
    }
    if (bytes < kWaveFormatBytes) {
        return AudioCodecStatus::BadLength;
    }
    std::size_t extraBytes = LoadU16(data + 16);
    // The subtraction cannot wrap because the minimum size was checked above. Passing this test
    // also keeps the later read at offset 18 inside the buffer.
    if (extraBytes > bytes - kWaveFormatBytes) {
        return AudioCodecStatus::BadLength;
    }
    AudioFormat read;
    read.formatTag = LoadU16(data + 0);
    read.channels = LoadU16(data + 2);
    read.samplesPerSecond = LoadU32(data + 4);
    read.averageBytesPerSecond = LoadU32(data + 8);
    read.blockAlign = LoadU16(data + 12);
    read.bitsPerSample = LoadU16(data + 14);
    if (read.formatTag == kWaveFormatImaAdpcm && extraBytes >= 2) {
        read.samplesPerBlock = LoadU16(data + 18);
    }
    *format = read;
    return AudioCodecStatus::Ok;
}

// Codes a sample as sign, segment and four bits within the segment. For 1000 the 13-bit value is
// 125, which falls in segment 2 (up to 127); the code 0x2F XOR 0xD5 gives 0xFA.
std::uint8_t LinearToALaw(std::int16_t sample) {
    int value = sample >> 3;  // 13 bits
    int mask = 0xD5;          // sign bit set, even bits inverted
    if (value < 0) {
        mask = 0x55;
        // Maps -1..-4096 to 0..4095, so the most negative sample fits the last segment as well.
        value = -value - 1;
    }
    int segment = 0;
    while (segment < 8 && value > kALawSegmentEnds[segment]) {
        ++segment;
    }
    if (segment >= 8) {
        return static_cast<std::uint8_t>(0x7F ^ mask);
    }
    int code = segment << 4;
    // Segments 0 and 1 have the same step of 2, hence the shared shift; from segment 2 on the step
    // doubles each time.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return static_cast<std::uint8_t>(code ^ mask);
}

// Reverses LinearToALaw up to rounding: 0xFA XOR 0x55 is 0xAF, so positive, segment 2, low bits
// 15. That gives (240 + 0x108) << 1 = 1008 for the original 1000.
std::int16_t ALawToLinear(std::uint8_t code) {
    int value = code ^ 0x55;
    int magnitude = (value & 0x0F) << 4;
    int segment = (value & 0x70) >> 4;
    if (segment == 0) {
        magnitude += 8;
    } else {
        // 0x108 is the leading one implied by a nonzero segment (0x100) plus half a step (8),
        // which places the result mid-interval.
        magnitude = (magnitude + 0x108) << (segment - 1);
    }
    return static_cast<std::int16_t>((value & 0x80) ? magnitude : -magnitude);
}

// The exact size Encode will produce. 0 means an unsupported format or an odd byte count, but also
// empty input.
std::size_t EncodedBytes(const AudioFormat& format, std::size_t pcmBytes) {
    if (CheckCodecFormat(format) != AudioCodecStatus::Ok || pcmBytes % 2 != 0) {
        return 0;
    }
    std::size_t samples = pcmBytes / 2;
    if (format.formatTag == kWaveFormatALaw) {
        return samples;
    }
    // For 256-byte blocks of 505 samples, 1000 samples make one full block and a rest of 495: 256
    // + 4 + 247 = 507 bytes.
    std::size_t perBlock = SamplesPerBlock(format);
    std::size_t bytes = samples / perBlock * format.blockAlign;
    std::size_t rest = samples % perBlock;
    if (rest > 0) {
        bytes += kImaAdpcmHeaderBytes + rest / 2;  // (rest - 1) nibbles, rounded up
    }
    return bytes;
}

std::size_t DecodedBytes(const AudioFormat& format, std::size_t encodedBytes) {
    if (CheckCodecFormat(format) != AudioCodecStatus::Ok) {
        return 0;
    }
    if (format.formatTag == kWaveFormatALaw) {
        return encodedBytes * 2;
    }
    // The 507 bytes of the example for EncodedBytes give 505 + 495 = 1000 samples. A short block
    // with an even number of samples comes back one sample longer, since its last byte holds two
    // nibbles.
    std::size_t samples = encodedBytes / format.blockAlign * SamplesPerBlock(format);
    std::size_t rest = encodedBytes % format.blockAlign;
    if (rest > 0) {
        // A tail without a complete header cannot be decoded, so the whole length is refused;
        // Decode reports this 0 as BadLength.
        if (rest < kImaAdpcmHeaderBytes) {
            return 0;
        }
        samples += ImaAdpcmSamplesPerBlock(rest);
    }
    return samples * 2;
}

AudioCodecStatus AudioEncoder::Init(const AudioFormat& format) {
    // Cleared first, so a failed Init leaves the encoder unusable and not running on its previous
    // format.
    ready_ = false;
    AudioCodecStatus status = CheckCodecFormat(format);
    if (status != AudioCodecStatus::Ok) {
        return status;
    }
    format_ = WithSamplesPerBlock(format);
    predictor_ = 0;
    stepIndex_ = 0;
    ready_ = true;
    return AudioCodecStatus::Ok;
}

AudioCodecStatus AudioEncoder::Init(const std::uint8_t* waveFormat, std::size_t bytes) {
    // ReadWaveFormat can fail before the other Init is reached, so the flag has to be cleared here
    // too.
    ready_ = false;
    AudioFormat format;
    AudioCodecStatus status = ReadWaveFormat(waveFormat, bytes, &format);
    return status == AudioCodecStatus::Ok ? Init(format) : status;
}

// Encodes whole samples and stores the byte count in outBytes, which is 0 on failure if given.
// Empty input is Ok, even with null buffers.
AudioCodecStatus AudioEncoder::Encode(const std::uint8_t* pcm, std::size_t pcmBytes,
                                      std::uint8_t* out, std::size_t capacity,
                                      std::size_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (!ready_) {
        return AudioCodecStatus::NotReady;
    }
    if (outBytes == nullptr || (pcmBytes > 0 && (pcm == nullptr || out == nullptr))) {
        return AudioCodecStatus::BadArgument;
    }
    if (pcmBytes % 2 != 0) {
        return AudioCodecStatus::BadLength;
    }
    // Checked before the codec state changes, so after OutputTooSmall the same samples can be
    // passed again with a larger buffer.
    std::size_t needed = EncodedBytes(format_, pcmBytes);
    if (needed > capacity) {
        return AudioCodecStatus::OutputTooSmall;
    }
    std::size_t samples = pcmBytes / 2;
    if (format_.formatTag == kWaveFormatALaw) {
        for (std::size_t i = 0; i < samples; ++i) {
            out[i] = LinearToALaw(LoadSample(pcm + 2 * i));
        }
    } else {
        std::size_t perBlock = SamplesPerBlock(format_);
        std::size_t written = 0;
        // Blocks start anew with each call, so a call whose sample count is no multiple of the
        // block ends in a short block. A stream of equal blocks needs input in such multiples.
        for (std::size_t first = 0; first < samples; first += perBlock) {
            std::size_t count = std::min(perBlock, samples - first);
            written += EncodeImaAdpcmBlock(pcm + 2 * first, count, out + written);
        }
    }
    *outBytes = needed;
    return AudioCodecStatus::Ok;
}

std::size_t AudioEncoder::EncodeImaAdpcmBlock(const std::uint8_t* pcm, std::size_t samples,
                                              std::uint8_t* out) {
    // The header's sample is exact; the step index goes on from the previous block.
    predictor_ = LoadSample(pcm);
    StoreSample(out, predictor_);
    out[2] = static_cast<std::uint8_t>(stepIndex_);
    out[3] = 0;
    std::size_t written = kImaAdpcmHeaderBytes;
    // Cannot wrap: Encode calls this only with at least one sample left. The first sample sits in
    // the header and needs no nibble.
    std::size_t nibbles = samples - 1;
    for (std::size_t i = 0; i < nibbles; i += 2) {
        // The earlier sample goes into the low nibble, the order in which the decoder unpacks
        // them.
        int low = ImaAdpcmEncodeSample(LoadSample(pcm + 2 * (i + 1)), &predictor_, &stepIndex_);
        // A lone last sample is paired with itself: the extra sample decodes near it.
        std::size_t next = i + 1 < nibbles ? i + 2 : i + 1;
        int high = ImaAdpcmEncodeSample(LoadSample(pcm + 2 * next), &predictor_, &stepIndex_);
        out[written++] = static_cast<std::uint8_t>(low | (high << 4));
    }
    return written;
}

AudioCodecStatus AudioDecoder::Init(const AudioFormat& format) {
    ready_ = false;
    AudioCodecStatus status = CheckCodecFormat(format);
    if (status != AudioCodecStatus::Ok) {
        return status;
    }
    format_ = WithSamplesPerBlock(format);
    predictor_ = 0;
    stepIndex_ = 0;
    ready_ = true;
    return AudioCodecStatus::Ok;
}

AudioCodecStatus AudioDecoder::Init(const std::uint8_t* waveFormat, std::size_t bytes) {
    ready_ = false;
    AudioFormat format;
    AudioCodecStatus status = ReadWaveFormat(waveFormat, bytes, &format);
    return status == AudioCodecStatus::Ok ? Init(format) : status;
}

// Checks arguments in the same order as Encode. ADPCM data must start at a block header, and only
// the last block may be short. No state is needed from earlier calls, so a lost block does not
// spoil the next one.
AudioCodecStatus AudioDecoder::Decode(const std::uint8_t* data, std::size_t dataBytes,
                                      std::uint8_t* out, std::size_t capacity,
                                      std::size_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (!ready_) {
        return AudioCodecStatus::NotReady;
    }
    if (outBytes == nullptr || (dataBytes > 0 && (data == nullptr || out == nullptr))) {
        return AudioCodecStatus::BadArgument;
    }
    std::size_t needed = DecodedBytes(format_, dataBytes);
    if (needed == 0 && dataBytes > 0) {
        return AudioCodecStatus::BadLength;
    }
    if (needed > capacity) {
        return AudioCodecStatus::OutputTooSmall;
    }
    if (format_.formatTag == kWaveFormatALaw) {
        for (std::size_t i = 0; i < dataBytes; ++i) {
            StoreSample(out + 2 * i, ALawToLinear(data[i]));
        }
        *outBytes = needed;
        return AudioCodecStatus::Ok;
    }
    // Every header is checked before the first sample is written.
    std::size_t blockBytes = format_.blockAlign;
    // The index selects an entry of the step table, so a value above 88 would read past its end.
    // Reading byte 2 stays in bounds because DecodedBytes has refused a tail shorter than a
    // header.
    for (std::size_t offset = 0; offset < dataBytes; offset += blockBytes) {
        if (data[offset + 2] > kImaMaxStepIndex) {
            return AudioCodecStatus::BadData;
        }
    }
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < dataBytes; offset += blockBytes) {
        std::size_t bytes = std::min(blockBytes, dataBytes - offset);
        written += DecodeImaAdpcmBlock(data + offset, bytes, out + written);
    }
    *outBytes = written;
    return AudioCodecStatus::Ok;
}

std::size_t AudioDecoder::DecodeImaAdpcmBlock(const std::uint8_t* block, std::size_t blockBytes,
                                              std::uint8_t* out) {
    // The header replaces both state values, which is why each block decodes on its own.
    predictor_ = LoadSample(block);
    stepIndex_ = block[2];
    StoreSample(out, predictor_);
    std::size_t written = 2;
    // Each byte yields two samples, so a 256-byte block gives 1 + 2 x 252 = 505, and a bare header
    // gives just its own sample.
    for (std::size_t i = kImaAdpcmHeaderBytes; i < blockBytes; ++i) {
        ImaAdpcmUpdate(block[i] & 0x0F, &predictor_, &stepIndex_);
        StoreSample(out + written, predictor_);
        ImaAdpcmUpdate(block[i] >> 4, &predictor_, &stepIndex_);
        StoreSample(out + written + 2, predictor_);
        written += 4;
    }
    return written;
}

}  // namespace corvane
