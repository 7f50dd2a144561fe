// Benchmark (not a test): the per-frame cost a sound object adds to its slide, i.e. one
// StepObjectTime of the object, for a WAV object, a playing MP3 object polling its
// graph, and an MP3 object whose graph cannot be built. Prints mean and worst frame in
// microseconds over a fixed number of frames, frames about 5 ms apart with messages pumped between them.
// The whole-slide frame time with and without an MP3 object is measured by the slide
// benchmark in tests/slides/Mp3SlideBenchmark.cpp.
#include "AudioTestSupport.h"

#include "audio/DirectSoundOutput.h"
#include "audio/Mp3Sound.h"
#include "audio/WavSound.h"
#include "document/RefPtr.h"

#include <cstdio>

namespace {

constexpr int kFrames = 400;

double Microseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

void Measure(const char* what, DS_ABObj* object)
{
    LONGLONG total = 0, worst = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        PumpUntil([] { return false; }, 5);  // about 5 ms between frames, so clips end and restart
        LARGE_INTEGER before{}, after{};
        QueryPerformanceCounter(&before);
        if (object) StepObjectTime(*object, frame * 0.005);
        QueryPerformanceCounter(&after);
        const LONGLONG ticks = after.QuadPart - before.QuadPart;
        total += ticks;
        if (ticks > worst) worst = ticks;
    }
    std::printf("%-34s mean %9.1f us   worst %9.1f us\n", what, Microseconds(total) / kFrames, Microseconds(worst));
}

RefPtr<DS_ABObj> Mp3Object(const std::vector<uint8_t>& bytes)
{
    DS_MP3_Constructor document;
    document.record.SetName(L"C:\\bench\\clip.mp3");
    document.record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return RefPtr<DS_ABObj>(document.CreateObject());
}

}  // namespace

int main()
{
    InitDirectSound(AudioWindow());
    const FileLinkKey key{L"C:\\bench\\beep.wav", 1};
    const auto manager = ManagerWithFiles({{key, PcmWav(8000, 1, 8000)}});
    DS_WAV_Constructor wav;
    wav.link.SetKey(key);
    RefPtr<DS_ABObj> wavObject(wav.CreateObject());
    RefPtr<DS_ABObj> mp3Object = Mp3Object(TestDataFile(L"short.mp3"));
    RefPtr<DS_ABObj> brokenObject = Mp3Object(std::vector<uint8_t>(600, 0x5A));

    std::printf("per-frame step of one object, %d frames\n", kFrames);
    Measure("no object", nullptr);
    Measure("WAV object (looping)", wavObject.Get());
    Measure("MP3 object (playing, restarting)", mp3Object.Get());
    Measure("MP3 object (graph cannot be built)", brokenObject.Get());
    return 0;
}
