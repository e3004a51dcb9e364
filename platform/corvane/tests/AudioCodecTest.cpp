/*
 * Checks the A-law and IMA-ADPCM codecs on single samples, on whole buffers and on the WAVE format
 * blocks that set them up. Signals start as int samples, become little-endian PCM bytes, pass
 * through an encoder and a decoder, and come back as ints for comparison. The expected sizes come
 * from block arithmetic: an IMA-ADPCM block opens with a 4-byte header that holds its first
 * sample, and each later byte holds two samples. A codec needs a successful Init before it codes,
 * and the tests build their own codecs, so no state passes from one test to another.
 */
#include "corvane/AudioCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

// Writes the low byte first, whatever the byte order of the host: -2 becomes 0xFFFE and is stored
// as FE FF. Samples have to lie within -32768 to 32767, since the narrowing cast would fold a
// larger value into another one.
std::vector<std::uint8_t> ToPcm(const std::vector<int>& samples) {
    std::vector<std::uint8_t> pcm(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(samples[i]));
        pcm[2 * i] = static_cast<std::uint8_t>(value);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return pcm;
}

// Undoes ToPcm. The two bytes join as a non-negative int, so FE FF gives 65534, and the cast to 16
// bits brings back the sign as -2. An odd last byte is dropped by the division.
std::vector<int> FromPcm(const std::uint8_t* pcm, std::size_t bytes) {
    std::vector<int> samples(bytes / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    }
    return samples;
}

// The time base is 8000 samples a second, so a 1000 Hz tone repeats every 8 samples. Passing the
// number of samples already produced as first continues the wave with its phase intact, so a
// signal cut into chunks has no jump at the joins.
std::vector<int> Tone(double hertz, double amplitude, std::size_t samples, std::size_t first = 0) {
    std::vector<int> tone(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        double t = static_cast<double>(first + i) / 8000.0;
        tone[i] =
            static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hertz * t)));
    }
    return tone;
}

// Ratio of signal energy to error energy in decibels; an error with a hundredth of the signal's
// energy gives 20. The reference sets the length, so decoded must hold at least as many samples.
double SnrDb(const std::vector<int>& reference, const std::vector<int>& decoded) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        signal += double(reference[i]) * reference[i];
        double error = double(reference[i]) - decoded[i];
        noise += error * error;
    }
    // An exact match would divide by zero, so it reports 200, which is above the bounds the tests
    // ask for.
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

// Encodes and decodes with fresh codecs; the decoded samples, or empty on any failure.
std::vector<int> RoundTrip(const AudioFormat& format, const std::vector<int>& samples) {
    AudioEncoder encoder;
    AudioDecoder decoder;
    if (encoder.Init(format) != AudioCodecStatus::Ok ||
        decoder.Init(format) != AudioCodecStatus::Ok) {
        return {};
    }
    // Both buffers get exactly the size that EncodedBytes and DecodedBytes predict, so a
    // prediction that is too small shows up as a failed call and an empty result. Zero samples
    // also give an empty result, so callers compare the size with what they expect.
    std::vector<std::uint8_t> pcm = ToPcm(samples);
    std::vector<std::uint8_t> encoded(EncodedBytes(format, pcm.size()));
    std::size_t encodedBytes = 0;
    if (encoder.Encode(pcm.data(), pcm.size(), encoded.data(), encoded.size(), &encodedBytes) !=
        AudioCodecStatus::Ok) {
        return {};
    }
    std::vector<std::uint8_t> decoded(DecodedBytes(format, encodedBytes));
    std::size_t decodedBytes = 0;
    if (decoder.Decode(encoded.data(), encodedBytes, decoded.data(), decoded.size(),
                       &decodedBytes) != AudioCodecStatus::Ok) {
        return {};
    }
    return FromPcm(decoded.data(), decodedBytes);
}

// Pairs from the G.711 segment rule: 13-bit magnitude, segment by its top bit, four
// mantissa bits, even bits inverted; negative values take the ones' complement.
TEST(ALaw, KnownVectors) {
    struct Case {
        int sample;
        std::uint8_t code;
        int decoded;
    };
    // Traced for 1000: it lies in 512 to 1023, where a step is 32, and (1000 - 512) / 32 gives
    // mantissa 15 in segment 2, so 0x2F. Inverting the even bits makes 0x7A and the sign bit for
    // non-negative values makes 0xFA. Decoding returns the middle of the step, 992 + 16 = 1008.
    // The pairs 15 and 16, -16 and -17, and 31743 and 31744 sit on either side of a step edge.
    const Case cases[] = {
        {0, 0xD5, 8},         {-1, 0x55, -8},         {15, 0xD5, 8},        {16, 0xD4, 24},
        {-16, 0x55, -8},      {-17, 0x54, -24},       {248, 0xDA, 248},     {256, 0xC5, 264},
        {1000, 0xFA, 1008},   {-1000, 0x7A, -1008},   {4096, 0x85, 4224},   {-4097, 0x05, -4224},
        {32767, 0xAA, 32256}, {-32768, 0x2A, -32256}, {31744, 0xAA, 32256}, {31743, 0xAB, 31232},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(LinearToALaw(static_cast<std::int16_t>(c.sample)), c.code);
        EXPECT_EQ(ALawToLinear(c.code), c.decoded);
    }
}

TEST(ALaw, EveryCodeDecodesToAValueThatEncodesBackToIt) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. Passing also proves that the 256 codes decode to 256 different values.
    for (int code = 0; code < 256; ++code) {
        auto byte = static_cast<std::uint8_t>(code);
        EXPECT_EQ(LinearToALaw(ALawToLinear(byte)), byte) << code;
    }
}

TEST(ALaw, EverySampleLandsInItsSegmentWithinHalfAStep) {
    // One below the lowest sample, so the first comparison in the loop has a valid predecessor.
    int previous = -32768 - 1;
    for (int sample = -32768; sample <= 32767; ++sample) {
        int decoded = ALawToLinear(LinearToALaw(static_cast<std::int16_t>(sample)));
        // Ones' complement keeps the negative side within 15 bits: -32768 has magnitude 32767, and
        // -1 has magnitude 0 and shares the smallest step with 0.
        int magnitude = sample >= 0 ? sample : -sample - 1;
        int step = 16;  // segments 0 and 1
        // The step doubles at 512, 1024, 2048 and so on. For sample 1000 only 512 is reached, so
        // the step is 32 and the error may be at most 16; the decoded 1008 is off by 8.
        for (int top = 512; top <= magnitude; top *= 2) {
            step *= 2;
        }
        ASSERT_LE(std::abs(decoded - sample), step / 2) << sample;
        // No code decodes to zero: sample 0 comes back as 8 and -1 as -8, so the sign of the
        // result tells the sign of the input.
        ASSERT_EQ(decoded > 0, sample >= 0) << sample;
        ASSERT_GE(decoded, previous) << sample;  // the quantiser never turns back
        previous = decoded;
    }
}

TEST(ImaAdpcm, DecodesAndEncodesTheStandardStepTables) {
    // First sample 0 at step index 0; nibbles 7, 7, 8, 0 move the predictor by 11 (step 7),
    // 30 (step 16), -4 (step 34) and 3 (step 31).
    const std::vector<std::uint8_t> block = {0x00, 0x00, 0x00, 0x00, 0x77, 0x08};
    // Five samples from six bytes: the header supplies the first and the two data bytes supply
    // four, low nibble before high nibble. That is why 0x08 means 8 and then 0.
    const std::vector<int> samples = {0, 11, 41, 37, 40};
    AudioFormat format = MakeImaAdpcmFormat();

    AudioDecoder decoder;
    ASSERT_EQ(decoder.Init(format), AudioCodecStatus::Ok);
    std::uint8_t pcm[10] = {};
    std::size_t pcmBytes = 0;
    ASSERT_EQ(decoder.Decode(block.data(), block.size(), pcm, sizeof pcm, &pcmBytes),
              AudioCodecStatus::Ok);
    EXPECT_EQ(FromPcm(pcm, pcmBytes), samples);

    AudioEncoder encoder;
    ASSERT_EQ(encoder.Init(format), AudioCodecStatus::Ok);
    // These samples are exactly what the decoder can reach from step index 0, so the encoder has
    // to choose the same nibbles and rebuild the block byte for byte.
    std::vector<std::uint8_t> input = ToPcm(samples);
    std::uint8_t encoded[6] = {};
    std::size_t encodedBytes = 0;
    ASSERT_EQ(encoder.Encode(input.data(), input.size(), encoded, sizeof encoded, &encodedBytes),
              AudioCodecStatus::Ok);
    EXPECT_EQ(std::vector<std::uint8_t>(encoded, encoded + encodedBytes), block);
}

TEST(AudioCodec, TalkChunksFitTheClientsBuffersAndDecodeToTheirLength) {
    struct Case {
        AudioFormat format;
        std::size_t encodedBytes;
        std::size_t clientBuffer;
    };
    // A chunk is 1600 samples. A-law takes one byte for each. IMA-ADPCM fills 9 blocks of 161
    // samples, 756 bytes, and the 151 left over need a 4-byte header plus 75 bytes of nibbles,
    // which makes 835 in total.
    const Case cases[] = {
        {MakeImaAdpcmFormat(), 835, kTalkImaAdpcmBufferBytes},
        {MakeALawFormat(), 1600, kTalkALawBufferBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.formatTag);
        EXPECT_EQ(EncodedBytes(c.format, kTalkPcmChunkBytes), c.encodedBytes);
        EXPECT_LE(c.encodedBytes, c.clientBuffer);
        EXPECT_EQ(DecodedBytes(c.format, c.encodedBytes), kTalkPcmChunkBytes);
    }
}

// A 1 kHz tone through one encoder and one decoder, chunk after chunk as a talk sends it.
TEST(AudioCodec, ToneSurvivesEncodeAndDecodeWithinTheErrorBound) {
    struct Case {
        AudioFormat format;
        double amplitude;
        double minimumSnrDb;
    };
    // IMA-ADPCM keeps about 20 dB on a 1 kHz tone at 8 kHz once its step has adapted.
    const Case cases[] = {
        {MakeALawFormat(), 12000, 30},
        {MakeALawFormat(), 32767, 30},
        {MakeALawFormat(), 300, 25},
        {MakeImaAdpcmFormat(), 12000, 19},
        {MakeImaAdpcmFormat(), 32767, 19},
        {MakeImaAdpcmFormat(), 300, 19},
        {MakeImaAdpcmFormat(8000, 256), 12000, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format.formatTag << " at " << c.amplitude);
        // One pair of codecs serves all five chunks of a case, so whatever the encoder carries
        // over from one chunk to the next is part of what is measured.
        AudioEncoder encoder;
        AudioDecoder decoder;
        ASSERT_EQ(encoder.Init(c.format), AudioCodecStatus::Ok);
        ASSERT_EQ(decoder.Init(c.format), AudioCodecStatus::Ok);
        const std::size_t chunkSamples = kTalkPcmChunkBytes / 2;
        std::vector<int> sent;
        std::vector<int> received;
        std::vector<std::uint8_t> lastChunk;
        for (std::size_t chunk = 0; chunk < 5; ++chunk) {
            // The offset keeps the phase running across chunks. Five chunks of 1600 samples make
            // one second of sound.
            std::vector<int> tone = Tone(1000, c.amplitude, chunkSamples, chunk * chunkSamples);
            std::vector<std::uint8_t> pcm = ToPcm(tone);
            // Sized for A-law, the larger of the two encodings at one byte a sample, so the
            // IMA-ADPCM cases fit as well.
            std::uint8_t encoded[kTalkALawBufferBytes];
            std::size_t encodedBytes = 0;
            ASSERT_EQ(
                encoder.Encode(pcm.data(), pcm.size(), encoded, sizeof encoded, &encodedBytes),
                AudioCodecStatus::Ok);
            std::uint8_t decoded[kTalkPcmChunkBytes];
            std::size_t decodedBytes = 0;
            ASSERT_EQ(decoder.Decode(encoded, encodedBytes, decoded, sizeof decoded, &decodedBytes),
                      AudioCodecStatus::Ok);
            ASSERT_EQ(decodedBytes, kTalkPcmChunkBytes);
            std::vector<int> samples = FromPcm(decoded, decodedBytes);
            sent.insert(sent.end(), tone.begin(), tone.end());
            received.insert(received.end(), samples.begin(), samples.end());
            // Overwritten on each pass, so after the loop it holds the fifth chunk for the late
            // decoder.
            lastChunk.assign(encoded, encoded + encodedBytes);
        }
        EXPECT_GE(SnrDb(sent, received), c.minimumSnrDb);

        // Each chunk stands alone: a decoder that missed the earlier ones hears the same.
        AudioDecoder late;
        ASSERT_EQ(late.Init(c.format), AudioCodecStatus::Ok);
        std::uint8_t decoded[kTalkPcmChunkBytes];
        std::size_t decodedBytes = 0;
        ASSERT_EQ(
            late.Decode(lastChunk.data(), lastChunk.size(), decoded, sizeof decoded, &decodedBytes),
            AudioCodecStatus::Ok);
        // The last 1600 received samples are the fifth chunk as the running decoder heard it. The
        // comparison is exact, with no error bound, because both decoders read the same bytes.
        std::vector<int> tail(received.end() - chunkSamples, received.end());
        EXPECT_EQ(FromPcm(decoded, decodedBytes), tail);
    }
}

TEST(ImaAdpcm, ExtremeSamplesClampInsteadOfWrapping) {
    std::vector<int> samples;
    // Reaches 29632 at the 40th sample, so the whole climb stays within 16 bits before the rail
    // begins.
    for (int i = 0; i < 40; ++i) {
        samples.push_back(-32768 + i * 1600);  // a steep climb ...
    }
    samples.insert(samples.end(), 200, 32767);  // ... into the top rail
    samples.insert(samples.end(), 200, -32768);
    // Full-scale swings on each sample are the hardest input for the step to follow. They are held
    // only to coding without an error and to the right length.
    for (int i = 0; i < 200; ++i) {
        samples.push_back(i % 2 ? 32767 : -32768);
    }
    std::vector<int> decoded = RoundTrip(MakeImaAdpcmFormat(), samples);
    ASSERT_EQ(decoded.size(), samples.size());
    // Once the predictor has caught up with a rail it stays there: a wrap would jump
    // to the other sign.
    for (std::size_t i = 80; i < 240; ++i) {
        EXPECT_GT(decoded[i], 30000) << i;
    }
    for (std::size_t i = 280; i < 440; ++i) {
        EXPECT_LT(decoded[i], -30000) << i;
    }
}

TEST(ImaAdpcm, EveryLengthOfBlockAndTailDecodesToItsSamples) {
    AudioFormat format = MakeImaAdpcmFormat();  // 161 samples a block of 84 bytes
    struct Case {
        std::size_t samples;
        std::size_t encodedBytes;
        std::size_t decodedSamples;  // one more where the tail ends on a padding nibble
    };
    // With 2 samples the header holds one and the other takes half a byte, so 5 bytes decode to 3
    // samples. With 160 the 159 nibbles round up to 80 bytes, which makes a full block of 161.
    // With 162 the single sample past the first block still costs a whole 4-byte header, hence 88.
    const Case cases[] = {
        {0, 0, 0},      {1, 4, 1},      {2, 5, 3},      {3, 5, 3},       {160, 84, 161},
        {161, 84, 161}, {162, 88, 162}, {163, 89, 164}, {322, 168, 322}, {1600, 835, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<int> samples = Tone(440, 8000, c.samples);
        EXPECT_EQ(EncodedBytes(format, 2 * c.samples), c.encodedBytes);
        EXPECT_EQ(DecodedBytes(format, c.encodedBytes), 2 * c.decodedSamples);
        std::vector<int> decoded = RoundTrip(format, samples);
        ASSERT_EQ(decoded.size(), c.decodedSamples);
        // Past the first few samples, while the step index climbs from 0, it follows.
        for (std::size_t i = 16; i < c.samples; ++i) {
            EXPECT_NEAR(decoded[i], samples[i], 1500) << i;
        }
        if (c.samples > 0) {
            EXPECT_EQ(decoded[0], samples[0]);  // the header keeps a block's first sample
        }
    }
}

TEST(AudioCodec, RefusesBadLengthsAndSmallBuffersWithoutWriting) {
    struct Case {
        AudioFormat format;
        const char* name;
    };
    const Case cases[] = {{MakeALawFormat(), "a-law"}, {MakeImaAdpcmFormat(), "adpcm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioEncoder encoder;
        AudioDecoder decoder;
        ASSERT_EQ(encoder.Init(c.format), AudioCodecStatus::Ok);
        ASSERT_EQ(decoder.Init(c.format), AudioCodecStatus::Ok);
        std::vector<std::uint8_t> pcm = ToPcm(Tone(1000, 10000, 1600));
        std::size_t encodedSize = EncodedBytes(c.format, pcm.size());

        // The 16 spare bytes and the 0xEE fill reveal a write past the stated capacity as well as
        // one inside it.
        std::vector<std::uint8_t> out(encodedSize + 16, 0xEE);
        // Starts at a value no call here should report, so the zero checked after the refusal must
        // have been written by Encode.
        std::size_t outBytes = 99;
        EXPECT_EQ(encoder.Encode(pcm.data(), pcm.size(), out.data(), encodedSize - 1, &outBytes),
                  AudioCodecStatus::OutputTooSmall);
        EXPECT_EQ(outBytes, 0u);
        EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 0xEE));
        // An odd byte count would end in half a sample, so it is refused even though the buffer
        // has room.
        EXPECT_EQ(encoder.Encode(pcm.data(), 3199, out.data(), out.size(), &outBytes),
                  AudioCodecStatus::BadLength);
        EXPECT_EQ(encoder.Encode(nullptr, 2, out.data(), out.size(), &outBytes),
                  AudioCodecStatus::BadArgument);
        // Null pointers are accepted when the lengths are zero; the call before shows that a null
        // input with a length is not.
        EXPECT_EQ(encoder.Encode(pcm.data(), 0, nullptr, 0, &outBytes), AudioCodecStatus::Ok);
        EXPECT_EQ(outBytes, 0u);

        ASSERT_EQ(encoder.Encode(pcm.data(), pcm.size(), out.data(), encodedSize, &outBytes),
                  AudioCodecStatus::Ok);
        ASSERT_EQ(outBytes, encodedSize);
        EXPECT_EQ(out[encodedSize], 0xEE);  // the exact capacity is enough and not exceeded

        std::vector<std::uint8_t> decoded(pcm.size() + 16, 0xEE);
        // Here outBytes is both the input length and the place for the result. The refusal sets it
        // to 0, so the next call takes its length from encodedSize.
        EXPECT_EQ(decoder.Decode(out.data(), outBytes, decoded.data(), pcm.size() - 1, &outBytes),
                  AudioCodecStatus::OutputTooSmall);
        EXPECT_EQ(outBytes, 0u);
        EXPECT_EQ(decoded, std::vector<std::uint8_t>(decoded.size(), 0xEE));
        EXPECT_EQ(decoder.Decode(out.data(), encodedSize, decoded.data(), pcm.size(), &outBytes),
                  AudioCodecStatus::Ok);
        EXPECT_EQ(outBytes, pcm.size());
        EXPECT_EQ(decoded[pcm.size()], 0xEE);
    }
}

TEST(ImaAdpcm, RefusesCorruptBlocksWithoutWriting) {
    AudioDecoder decoder;
    ASSERT_EQ(decoder.Init(MakeImaAdpcmFormat()), AudioCodecStatus::Ok);
    std::vector<std::uint8_t> pcm(4096, 0xEE);
    std::size_t pcmBytes = 0;

    // A full block followed by a 10-byte tail. The first header is valid and only the second is
    // not, so an untouched output shows that the later header is checked before the first block's
    // samples are written.
    std::vector<std::uint8_t> data(84 + 10, 0x11);
    data[2] = 30;
    // Step indexes run from 0 to 88, which makes 89 the first one out of range.
    data[84 + 2] = 89;  // step index of the second block past the table
    EXPECT_EQ(decoder.Decode(data.data(), data.size(), pcm.data(), pcm.size(), &pcmBytes),
              AudioCodecStatus::BadData);
    EXPECT_EQ(pcmBytes, 0u);
    EXPECT_EQ(pcm, std::vector<std::uint8_t>(4096, 0xEE));

    // A tail shorter than a header has no first sample to start from, so it is a wrong length and
    // not bad data.
    for (std::size_t tail = 1; tail < kImaAdpcmHeaderBytes; ++tail) {
        std::vector<std::uint8_t> shortTail(84 + tail, 0);
        EXPECT_EQ(
            decoder.Decode(shortTail.data(), shortTail.size(), pcm.data(), pcm.size(), &pcmBytes),
            AudioCodecStatus::BadLength)
            << tail;
    }
    EXPECT_EQ(pcm, std::vector<std::uint8_t>(4096, 0xEE));
}

TEST(WaveFormat, WritesTheFormatBlockTheRecorderAnnounces) {
    std::uint8_t bytes[32] = {};
    ASSERT_EQ(WriteWaveFormat(MakeALawFormat(), bytes, sizeof bytes), 18u);
    // Little-endian fields: tag 6, one channel, 8000 samples a second (0x1F40), 8000 bytes a
    // second, block size 1, 8 bits, and no extra bytes.
    const std::vector<std::uint8_t> alaw = {6,    0, 1, 0, 0x40, 0x1F, 0, 0, 0x40,
                                            0x1F, 0, 0, 1, 0,    8,    0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 18), alaw);

    // 8000 / 161 blocks a second of 84 bytes: 4173 bytes a second.
    ASSERT_EQ(WriteWaveFormat(MakeImaAdpcmFormat(), bytes, sizeof bytes), 20u);
    // The byte rate is 8000 * 84 / 161 = 4173.9, cut down to 4173, or 0x104D. The extra size of 2
    // covers the last field, 161 samples per block.
    const std::vector<std::uint8_t> adpcm = {17, 0, 1,  0, 0x40, 0x1F, 0, 0, 0x4D, 0x10,
                                             0,  0, 84, 0, 4,    0,    2, 0, 161,  0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 20), adpcm);

    // One byte short gives a return of 0, the same answer as for a tag that cannot be written.
    EXPECT_EQ(WriteWaveFormat(MakeImaAdpcmFormat(), bytes, 19), 0u);
    AudioFormat pcm = MakeALawFormat();
    pcm.formatTag = kWaveFormatPcm;
    EXPECT_EQ(WriteWaveFormat(pcm, bytes, sizeof bytes), 0u);

    for (const AudioFormat& format : {MakeALawFormat(), MakeImaAdpcmFormat(16000, 256)}) {
        // The array is reused and may hold bytes from a longer block, so the readers are given
        // only the length just written.
        std::size_t written = WriteWaveFormat(format, bytes, sizeof bytes);
        AudioFormat read;
        ASSERT_EQ(ReadWaveFormat(bytes, written, &read), AudioCodecStatus::Ok);
        EXPECT_EQ(read.formatTag, format.formatTag);
        EXPECT_EQ(read.samplesPerSecond, format.samplesPerSecond);
        EXPECT_EQ(read.averageBytesPerSecond, format.averageBytesPerSecond);
        EXPECT_EQ(read.blockAlign, format.blockAlign);
        EXPECT_EQ(read.samplesPerBlock, format.samplesPerBlock);
        AudioDecoder decoder;
        EXPECT_EQ(decoder.Init(bytes, written), AudioCodecStatus::Ok);
    }
}

TEST(WaveFormat, CodecsRefuseFormatsTheyCannotCode) {
    std::uint8_t good[20] = {};
    ASSERT_EQ(WriteWaveFormat(MakeImaAdpcmFormat(), good, sizeof good), 20u);
    struct Case {
        const char* name;
        std::size_t offset;  // byte changed in the good IMA-ADPCM block
        std::uint8_t value;
        std::size_t length;
        AudioCodecStatus status;
    };
    // Each row changes one byte of a valid block, and the high bytes of the fields stay zero. An
    // extra size of 3 claims 18 + 3 = 21 bytes where 20 exist. The 17-byte row writes back the tag
    // already there, so only its length is wrong. In the last row the block ends after 18 bytes
    // and the codecs accept it without a samples-per-block field.
    const Case cases[] = {
        {"pcm", 0, kWaveFormatPcm, 20, AudioCodecStatus::BadFormat},
        {"stereo", 2, 2, 20, AudioCodecStatus::BadFormat},
        {"3 bits", 14, 3, 20, AudioCodecStatus::BadFormat},
        {"block below a header", 12, 3, 20, AudioCodecStatus::BadFormat},
        {"samples per block that do not match", 18, 160, 20, AudioCodecStatus::BadFormat},
        {"extra bytes past the block", 16, 3, 20, AudioCodecStatus::BadLength},
        {"shorter than WAVEFORMATEX", 0, 17, 17, AudioCodecStatus::BadLength},
        {"without samples per block", 16, 0, 18, AudioCodecStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t bytes[20];
        std::copy(good, good + 20, bytes);
        bytes[c.offset] = c.value;
        AudioEncoder encoder;
        AudioDecoder decoder;
        EXPECT_EQ(encoder.Init(bytes, c.length), c.status);
        EXPECT_EQ(decoder.Init(bytes, c.length), c.status);
        EXPECT_EQ(encoder.Ready(), c.status == AudioCodecStatus::Ok);
        EXPECT_EQ(decoder.Ready(), c.status == AudioCodecStatus::Ok);
    }

    AudioFormat silent = MakeALawFormat();
    silent.samplesPerSecond = 0;
    EXPECT_EQ(CheckCodecFormat(silent), AudioCodecStatus::BadFormat);

    AudioEncoder encoder;
    std::uint8_t pcm[4] = {};
    std::uint8_t out[4] = {};
    std::size_t outBytes = 0;
    // Has to come before the first Init, since it is the untouched encoder that must answer
    // NotReady.
    EXPECT_EQ(encoder.Encode(pcm, 4, out, 4, &outBytes), AudioCodecStatus::NotReady);
    EXPECT_EQ(encoder.Init(good, 20), AudioCodecStatus::Ok);
    EXPECT_EQ(encoder.Init(good, 17), AudioCodecStatus::BadLength);
    EXPECT_FALSE(encoder.Ready());  // a failed Init leaves no half-set codec behind
}

}  // namespace
}  // namespace corvane
