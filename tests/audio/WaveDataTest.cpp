// WAV data from the document: well-formed formats and hostile bytes.
#include "AudioTestSupport.h"

#include "audio/WaveData.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kExtensibleTag = 0xFFFE;  // WAVE_FORMAT_EXTENSIBLE

// RIFF "WAVE" around the given chunks; `riffSize` 0 computes the true size.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks, uint32_t riffSize = 0)
{
    // The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes of
    // "RIFF" and the size field itself.
    return ByteBuilder().Raw("RIFF", 4).U32(riffSize ? riffSize : static_cast<uint32_t>(chunks.size() + 4))
        .Raw("WAVE", 4).Bytes(chunks).bytes;
}

// `size` is written as given and is not checked against `body`, which lets the tests declare sizes
// that lie. No pad byte is added, so a caller with an odd-sized body must append one.
ByteBuilder& Chunk(ByteBuilder& b, const char* id, uint32_t size, const std::vector<uint8_t>& body)
{
    return b.Raw(id, 4).U32(size).Bytes(body);
}

// A PCM format of `size` bytes (16, or 18 and more with cbSize `extra`).
std::vector<uint8_t> Format(uint32_t bytesPerSecond, uint32_t size = 16, uint16_t extra = 0, uint16_t tag = WAVE_FORMAT_PCM)
{
    ByteBuilder b;
    // The fields agree with each other for 16-bit mono: 16000 bytes per second gives 8000 samples
    // per second with 2 bytes per frame.
    b.U16(tag).U16(1).U32(bytesPerSecond / 2).U32(bytesPerSecond).U16(2).U16(16);
    // The fixed fields take 16 bytes and cbSize two more. Filler bytes then bring the format up to
    // `size`, so a size of 40 gets 22 of them.
    if (size >= 18) b.U16(extra);
    while (b.bytes.size() < size) b.U8(0xAB);
    return b.bytes;
}

// Builds a well-formed file with true chunk sizes. Both bodies need an even length, because no
// padding is written between chunks.
std::vector<uint8_t> Wave(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data)
{
    ByteBuilder chunks;
    Chunk(chunks, "fmt ", static_cast<uint32_t>(format.size()), format);
    Chunk(chunks, "data", static_cast<uint32_t>(data.size()), data);
    return Riff(chunks.bytes);
}

TEST(WaveData, ReadsTheFormatAndSamplesItHolds)
{
    const std::vector<uint8_t> wav = PcmWav(8000, 2, 50);
    const auto wave = ParseWaveData(wav.data(), wav.size());
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Format()->nSamplesPerSec, 8000u);
    EXPECT_EQ(wave->Format()->nChannels, 2);
    EXPECT_EQ(wave->Format()->cbSize, 0) << "a 16-byte format does not pick up the next chunk's bytes";
    // The stored format has 16 bytes, but WAVEFORMATEX has 18 with cbSize. The result is widened
    // to the full structure, so that Format() can be read as one.
    EXPECT_EQ(wave->formatBytes.size(), sizeof(WAVEFORMATEX));
    // 50 frames of 2 channels with 2 bytes each are 200 bytes.
    EXPECT_EQ(wave->sampleBytes, 200u);
    // The samples are not copied: the pointer leads into the caller's bytes, which must outlive
    // the result. The offset 44 is 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data
    // header.
    EXPECT_EQ(wave->samples, wav.data() + 44);

    // An extensible format keeps all it stores, in a buffer of its own size.
    const std::vector<uint8_t> extensible = Wave(Format(16000, 40, 22, kExtensibleTag), std::vector<uint8_t>(64));
    const auto wide = ParseWaveData(extensible.data(), extensible.size());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Format()->cbSize, 22);
    // 18 bytes of WAVEFORMATEX and the 22 that cbSize announces make 40.
    EXPECT_EQ(wide->formatBytes.size(), 40u);

    // Unknown chunks before the data and an odd-sized chunk are skipped.
    ByteBuilder chunks;
    Chunk(chunks, "fmt ", 16, Format(16000));
    // RIFF chunks start at even offsets. The size says 3 and the pad byte is not counted in it, so
    // a parser that ignored the padding would look for "data" one byte too early.
    Chunk(chunks, "LIST", 3, {1, 2, 3}).U8(0);
    Chunk(chunks, "data", 8, std::vector<uint8_t>(8, 7));
    const std::vector<uint8_t> listed = Riff(chunks.bytes);
    const auto skipped = ParseWaveData(listed.data(), listed.size());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->sampleBytes, 8u);
}

TEST(WaveData, HostileBytesAreRefused)
{
    const std::vector<uint8_t> samples(32, 1);
    const std::vector<uint8_t> good = Wave(Format(16000), samples);
    // The data header still declares 32 bytes, but 22 are left.
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    ByteBuilder hugeData, hugeFormat, noData, noFormat, shortFormat, lyingExtra, zeroRate;
    // This size is 16 short of 2^32. Added to the sample offset 44 in 32 bits it would wrap to 28
    // and seem to lie inside the file.
    Chunk(hugeData, "fmt ", 16, Format(16000)).Raw("data", 4).U32(0xFFFFFFF0u).Bytes(samples);
    Chunk(hugeFormat, "fmt ", 0x7FFFFFF0u, Format(16000)).Bytes(samples);
    Chunk(noData, "fmt ", 16, Format(16000));
    Chunk(noFormat, "data", 32, samples);
    Chunk(shortFormat, "fmt ", 14, std::vector<uint8_t>(14, 1));
    Chunk(shortFormat, "data", 32, samples);
    // cbSize announces 22 more bytes, but the chunk ends right after cbSize.
    Chunk(lyingExtra, "fmt ", 18, Format(16000, 18, 22)).Raw("data", 4).U32(32).Bytes(samples);
    Chunk(zeroRate, "fmt ", 16, Format(0)).Raw("data", 4).U32(32).Bytes(samples);
    ByteBuilder bigFormat;
    // Here cbSize agrees with the chunk, 18 + 2030 = 2048, and the bytes are all present, so it is
    // the size alone that gets the format refused.
    Chunk(bigFormat, "fmt ", 2048, Format(16000, 2048, 2030)).Raw("data", 4).U32(32).Bytes(samples);

    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"nothing", {}},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"samples cut short", cut},
        {"not WAVE", ByteBuilder().Raw("RIFF", 4).U32(12).Raw("AVI ", 4).Bytes(samples).bytes},
        {"not RIFF", std::vector<uint8_t>(64, 0x41)},
        {"data size beyond the bytes", Riff(hugeData.bytes)},
        {"format size beyond the bytes", Riff(hugeFormat.bytes)},
        {"no data chunk", Riff(noData.bytes)},
        {"no format chunk", Riff(noFormat.bytes)},
        {"format shorter than PCM", Riff(shortFormat.bytes)},
        {"cbSize beyond the format chunk", Riff(lyingExtra.bytes)},
        {"zero byte rate", Riff(zeroRate.bytes)},
        {"oversized format chunk", Riff(bigFormat.bytes)},
    };
    // The first row passes a size of 0, for which an empty vector's data() may be null.
    for (const Row& row : rows) EXPECT_FALSE(ParseWaveData(row.bytes.data(), row.bytes.size())) << row.what;
    EXPECT_FALSE(ParseWaveData(nullptr, 100));
}

TEST(WaveData, DurationInHundredthsWithTheUnsignedProduct)
{
    struct Row {
        uint32_t bytes, rate;
        unsigned int hundredths;
    };
    // The result is bytes * 100 / rate, rounded to nearest: 88200 * 100 / 44100 = 200. In the
    // wrapping row 705032704 / 44100 gives 15987, where the full product would give 113379. A rate
    // of 0 yields 0 instead of a division.
    const Row rows[] = {
        {88200, 44100, 200},
        {4000, 16000, 25},
        {4079, 16000, 25},      // 25.49 rounds down
        {4080, 16000, 26},      // 25.5 rounds up
        {0, 44100, 0},
        {50000000, 44100, 15987},  // 5e9 wraps to 705032704 in 32 bits
        {100, 0, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(WaveDurationHundredths(row.bytes, row.rate), row.hundredths) << row.bytes;
}

}  // namespace
