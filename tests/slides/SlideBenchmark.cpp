// Benchmarks, not tests (disabled; never part of a CTest run), each measured side by
// side on one device at 1024 x 768 in alternating blocks, reporting medians:
//  - OneSlideFillAgainstABareQuad: the frame time of a one-slide Fill document against a
//    bare draw of the same picture as one full-screen textured quad;
//  - FullScreenEffectAgainstPlainSlide: the same slide with one full-screen effect
//    (DS_WavesFX) over it, drawn onto the frame (mode 0) and over the composed scene
//    (mode 1), against the slide without it and the bare quad.
// (The MP3 slide benchmark is in Mp3SlideBenchmark.cpp.)
// Run them with
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SlideBenchmark*'
// (one command line).
#include "slides/BenchmarkTiming.h"
#include "slides/SlideTestSupport.h"

#include "effects/fullscreen/WavesEffect.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;
constexpr int kBlocks = 6, kFramesPerBlock = 200;

// The packed waves effect, a resource of this program.
constexpr uint32_t kWavesEffect = 301;

class SlideBenchmark : public SlideFixture {
protected:
    // Medians of `kBlocks` blocks per column, the columns taking turns after one
    // warm-up block each.
    template <class Frame>
    std::vector<double> Medians(const std::vector<Frame>& columns)
    {
        return AlternatingMedians(device_.Get(), columns, kBlocks, kFramesPerBlock);
    }

    // Draws the loaded slide's picture as one full-screen textured quad, fixed function.
    std::function<void(int)> BareFrame(TexturedQuad& bare, ScreenQuad& whole)
    {
        InitScreenQuad(whole);
        SetScreenQuadToBackBuffer(device_.Get(), whole);
        SetQuadRCTTexture(device_.Get(), bare, Show().Slides()[0]->GetLight()->Picture().texture.Get(), whole);
        return [this, &bare](int) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device_->BeginScene();
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device_->SetTexture(0, bare.texture.Get());
            SetStreamRCT(device_.Get(), bare);
            device_->DrawPrimitive(bare.primitiveType, 0, bare.primitiveCount);
            device_->EndScene();
        };
    }

    // One player frame of the loaded show at frame `i` of 60 per second.
    std::function<void(int)> PlayerFrame()
    {
        return [this](int i) {
            Show().Update(i / 60.0);
            device_->BeginScene();
            Show().Render(false);
            device_->EndScene();
        };
    }
};

TEST_F(SlideBenchmark, DISABLED_OneSlideFillAgainstABareQuad)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    SlideRecipe recipe;
    recipe.display = 1e6f;  // one slide: never switches anyway
    ASSERT_EQ(Load(WriteDocument({recipe}), kPlacementFill), S_OK);

    TexturedQuad bare;
    ScreenQuad whole;
    const std::vector<std::function<void(int)>> columns = {PlayerFrame(), BareFrame(bare, whole)};
    const std::vector<double> medians = Medians(columns);
    const double p = medians[0], q = medians[1];
    std::printf("slide benchmark %ux%u: player median_ms=%.3f bare median_ms=%.3f ratio=%.3f\n", kBenchWidth,
                kBenchHeight, p, q, p / q);
}

TEST_F(SlideBenchmark, DISABLED_FullScreenEffectAgainstPlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    SlideRecipe recipe;
    recipe.display = 1e6f;
    // The slide carries one waves object, its effect embedded under the object's link.
    const std::vector<uint8_t> document = WriteDocument({recipe}, [](DS_SlideShow_Light& show) {
        auto waves = std::make_unique<DS_WavesFX>();
        const ResourceBytes packed = FindModuleResource(nullptr, L"FXO", kWavesEffect);
        g_docResManager->RecordLinkData(waves->effectLink.Key(), packed.data, static_cast<uint32_t>(packed.size));
        show.Slides()[0]->AddDocumentObject(std::move(waves));
    });
    ASSERT_EQ(Load(document, kPlacementFill), S_OK);
    DS_ABObj& object = *Show().Slides()[0]->Objects().at(0);
    auto& waves = static_cast<DS_FX_Constructor&>(object.Constructor());
    ASSERT_TRUE(waves.Effect()) << "the document embeds the effect";

    // One show, three settings of its effect object, switched before each block's frames.
    auto withEffect = [&](bool enabled, int mode) {
        return [&, enabled, mode, frame = PlayerFrame()](int i) {
            object.SetEnabled(enabled);
            waves.mode.value = mode;
            frame(i);
        };
    };
    TexturedQuad bare;
    ScreenQuad whole;
    const std::vector<std::function<void(int)>> columns = {withEffect(false, 0), withEffect(true, 0),
                                                           withEffect(true, 1), BareFrame(bare, whole)};
    const std::vector<double> m = Medians(columns);
    std::printf("effect benchmark %ux%u: plain median_ms=%.3f waves_mode0 median_ms=%.3f waves_mode1 median_ms=%.3f "
                "bare median_ms=%.3f mode0/plain=%.3f mode1/plain=%.3f mode0/bare=%.3f mode1/bare=%.3f\n",
                kBenchWidth, kBenchHeight, m[0], m[1], m[2], m[3], m[1] / m[0], m[2] / m[0], m[1] / m[3], m[2] / m[3]);
}

}  // namespace
