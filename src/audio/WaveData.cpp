#include "audio/WaveData.h"

#include "common/NumericGuards.h"
#include "stream/ResourceBuffer.h"

#include <climits>
#include <cmath>

namespace {

constexpr size_t kPcmFormatBytes = 16;
constexpr size_t kMaxFormatBytes = 1024;

// The memory block opened as a multimedia file; closed on destruction.
class MemoryFile {
public:
    MemoryFile(const uint8_t* bytes, size_t size)
    {
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = reinterpret_cast<HPSTR>(const_cast<uint8_t*>(bytes));  // opened for reading only
        info.cchBuffer = static_cast<LONG>(size);
        file_ = mmioOpenW(nullptr, &info, MMIO_READ);
    }
    ~MemoryFile()
    {
        if (file_) mmioClose(file_, 0);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // From the start: into the RIFF "WAVE" chunk, then into the sub-chunk `id`.
    bool FindChunk(FOURCC id, MMCKINFO& chunk)
    {
        if (!file_ || mmioSeek(file_, 0, SEEK_SET) != 0) return false;
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        if (mmioDescend(file_, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
        chunk = MMCKINFO{};
        chunk.ckid = id;
        return mmioDescend(file_, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    }

    explicit operator bool() const { return file_ != nullptr; }

private:
    HMMIO file_ = nullptr;
};

// The chunk's bytes as the bounded reader sees them: positioned at its data, with all
// cksize bytes present. False when the block ends before the chunk does.
bool ChunkInBounds(const uint8_t* bytes, size_t size, const MMCKINFO& chunk, ResourceBuffer& reader)
{
    reader.Attach(bytes, size);
    return reader.Skip(chunk.dwDataOffset) && reader.Reserve(chunk.cksize);
}

std::optional<std::vector<uint8_t>> ReadFormat(const uint8_t* bytes, size_t size, const MMCKINFO& chunk)
{
    ResourceBuffer reader;
    if (chunk.cksize < kPcmFormatBytes || chunk.cksize > kMaxFormatBytes) return std::nullopt;
    if (!ChunkInBounds(bytes, size, chunk, reader)) return std::nullopt;
    std::vector<uint8_t> stored(chunk.cksize);
    if (!reader.Read(stored.data(), stored.size())) return std::nullopt;

    // A bare PCM format has no cbSize; a longer one must hold every extra byte it claims.
    WORD extra = 0;
    if (stored.size() >= sizeof(WAVEFORMATEX)) {
        extra = reinterpret_cast<const WAVEFORMATEX*>(stored.data())->cbSize;
        if (sizeof(WAVEFORMATEX) + extra > stored.size()) return std::nullopt;
    }
    std::vector<uint8_t> format(sizeof(WAVEFORMATEX) + extra, 0);
    std::copy(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(std::min(stored.size(), format.size())),
              format.begin());
    reinterpret_cast<WAVEFORMATEX*>(format.data())->cbSize = extra;
    if (reinterpret_cast<const WAVEFORMATEX*>(format.data())->nAvgBytesPerSec == 0) return std::nullopt;
    return format;
}

}  // namespace

std::optional<WaveData> ParseWaveData(const uint8_t* bytes, size_t size)
{
    if (!bytes || size == 0 || size > static_cast<size_t>(LONG_MAX)) return std::nullopt;
    MemoryFile file(bytes, size);
    MMCKINFO chunk{};
    if (!file || !file.FindChunk(mmioFOURCC('f', 'm', 't', ' '), chunk)) return std::nullopt;
    std::optional<std::vector<uint8_t>> format = ReadFormat(bytes, size, chunk);
    if (!format) return std::nullopt;

    ResourceBuffer reader;
    if (!file.FindChunk(mmioFOURCC('d', 'a', 't', 'a'), chunk) || !ChunkInBounds(bytes, size, chunk, reader))
        return std::nullopt;
    WaveData wave;
    wave.formatBytes = std::move(*format);
    wave.samples = bytes + chunk.dwDataOffset;
    wave.sampleBytes = chunk.cksize;
    return wave;
}

unsigned int WaveDurationHundredths(uint32_t dataBytes, uint32_t bytesPerSecond)
{
    if (bytesPerSecond == 0) return 0;
    const uint32_t product = dataBytes * 100u;  // unsigned 32-bit, as the format defines
    return SaturatingCast<unsigned int>(std::floor(static_cast<double>(product) / bytesPerSecond + 0.5));
}
