// Benchmark (not a test; scripts/bench runs it): the per-frame cost a sound object adds
// to its slide, i.e. one StepObjectTime of the object, for a WAV object, a playing MP3
// object polling its graph, and an MP3 object whose graph cannot be built, against the
// loop without an object; frames about 5 ms apart with messages pumped between them.
// The whole-slide frame time with and without an MP3 object is measured by the slide
// benchmark in tests/slides/Mp3SlideBenchmark.cpp.
#include "AudioTestSupport.h"

#include "audio/DirectSoundOutput.h"
#include "audio/Mp3Sound.h"
#include "audio/WavSound.h"
#include "document/RefPtr.h"
#include "support/BenchTable.h"

#include <vector>

namespace {

constexpr int kFrames = 400, kFramesPerBlock = 100;

// The per-frame step of `object` (none: the loop alone) over kFrames frames about 5 ms
// apart, so clips end and restart.
CaseTimes Measure(DS_ABObj* object)
{
    std::vector<double> steps;
    steps.reserve(kFrames);
    const uint64_t allocationsBefore = AllocationCount();
    for (int frame = 0; frame < kFrames; ++frame) {
        PumpUntil([] { return false; }, 5);
        const double before = NowMs();
        if (object) StepObjectTime(*object, frame * 0.005);
        steps.push_back(NowMs() - before);
    }
    return SummariseBlocks(steps, kFramesPerBlock, AllocationCount() - allocationsBefore);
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

    const CaseTimes none = Measure(nullptr);
    PrintBenchRow("WAV object step (looping)", BenchKind::Step, Measure(wavObject.Get()), "no object", none.medianMs);
    PrintBenchRow("MP3 object step (playing)", BenchKind::Step, Measure(mp3Object.Get()), "no object", none.medianMs);
    PrintBenchRow("MP3 object step (cannot build)", BenchKind::Step, Measure(brokenObject.Get()), "no object",
                  none.medianMs);
    return 0;
}
