// Benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// each full-screen effect class on a one-slide document at 1024 x 768, drawn onto the
// frame (mode 0) and over the composed scene (mode 1), against the bare full-screen
// quad of the same picture, side by side in one run. An effect that reads the composed
// scene costs at least the scene drawn into the target and its own full-screen pass:
// the goal is two bare quads. By hand:
//   scripts/wine-run build/bin/effects_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*EffectBenchmark*'
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/WavesEffect.h"
#include "slides/SlideBench.h"

#include <string>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 150;
constexpr double kEffectGoal = 2.0;

class EffectBenchmark : public EffectSceneFixture {
protected:
    // One row per mode for the effect object `document`, alone on a picture of the
    // bench size.
    void MeasureEffect(const char* name, std::unique_ptr<DS_ABObj_Constructor> document)
    {
        Play(EffectSlideRecipe(kBenchWidth, kBenchHeight), List(std::move(document)));
        auto& effect = static_cast<DS_FX_Constructor&>(Object(0).Constructor());
        ASSERT_TRUE(effect.Effect()) << name << ": the document embeds the effect";
        // Both modes play the one show, on its one clock.
        int next = 0;
        const auto inMode = [&, frame = PlayerFrame(device_.Get(), Show())](int mode) {
            return [&, mode, frame](int) {
                effect.mode.value = mode;
                frame(next++);
            };
        };
        TexturedQuad bare;
        IDirect3DTexture9* picture = Light().Picture().texture.Get();
        const std::vector<CaseTimes> t =
            MeasureCases(device_.Get(), {inMode(0), inMode(1), BareQuadFrame(device_.Get(), picture, bare)}, kBlocks,
                         kFramesPerBlock);
        for (int mode : {0, 1}) {
            const std::string row = std::string(name) + " mode " + std::to_string(mode);
            PrintBenchRow(row.c_str(), BenchKind::Effect, t[mode], "bare full-screen quad", t[2].medianMs,
                          kEffectGoal);
        }
    }
};

TEST_F(EffectBenchmark, DISABLED_EveryEffectInBothModesAgainstTheBareQuad)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    MeasureEffect("copy", MakeEffect<DS_BackgroundCopy>());
    MeasureEffect("waves", MakeEffect<DS_WavesFX>());
    MeasureEffect("light", MakeEffect<DS_LightFX>());
    MeasureEffect("second light", MakeEffect<DS_LightFX_II>());
}

}  // namespace
