// WAV data in memory, as a sound buffer needs it: the format and the sample bytes.
// The bytes come from the scene document and are untrusted.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct WaveData {
    // The whole format as stored (a WAVEFORMATEX, 18 + cbSize bytes; a 16-byte PCM
    // format gets cbSize 0), in a buffer of its own.
    std::vector<uint8_t> formatBytes;
    const uint8_t* samples = nullptr;  // inside the parsed bytes
    uint32_t sampleBytes = 0;

    const WAVEFORMATEX* Format() const { return reinterpret_cast<const WAVEFORMATEX*>(formatBytes.data()); }
};

// Parses RIFF "WAVE" data with the multimedia file functions on the memory block and
// reads every chunk through the bounded reader. Refused (nothing answered): no RIFF
// "WAVE", no "fmt " or "data" chunk, a "fmt " chunk shorter than 16 or longer than 1024
// bytes or whose cbSize claims more than it holds, a zero byte rate, a chunk that
// claims more bytes than the block holds. `bytes` must outlive the result.
std::optional<WaveData> ParseWaveData(const uint8_t* bytes, size_t size);

// Duration in hundredths of a second: floor(n x 100 / byte rate + 0.5), the product
// taken as an unsigned 32-bit value (it wraps for data above 42 949 672 bytes).
unsigned int WaveDurationHundredths(uint32_t dataBytes, uint32_t bytesPerSecond);
