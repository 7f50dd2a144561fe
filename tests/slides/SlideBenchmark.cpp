// Benchmark, not a test (disabled; never part of a CTest run): the frame time of a
// one-slide Fill document at 1024 x 768 against a bare draw of the same picture as one
// full-screen textured quad, on the same device, measured side by side in alternating
// blocks. Run it with
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SlideBenchmark*'
// (one command line).
#include "slides/SlideTestSupport.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;
constexpr int kBlocks = 6, kFramesPerBlock = 200;

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

class SlideBenchmark : public SlideFixture {
protected:
    // Mean milliseconds per frame of `frame` + Present over one block.
    template <class Frame>
    double Block(Frame frame, int& index)
    {
        const double start = Now();
        for (int i = 0; i < kFramesPerBlock; ++i, ++index) {
            frame(index);
            device_->Present(nullptr, nullptr, nullptr, nullptr);
        }
        return (Now() - start) / kFramesPerBlock;
    }
};

TEST_F(SlideBenchmark, DISABLED_OneSlideFillAgainstABareQuad)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    SlideRecipe recipe;
    recipe.display = 1e6f;  // one slide: never switches anyway
    ASSERT_EQ(Load(WriteDocument({recipe}), kPlacementFill), S_OK);

    // The bare program: the same texture over the whole back buffer, fixed function.
    TexturedQuad bare;
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadToBackBuffer(device_.Get(), whole);
    SetQuadRCTTexture(device_.Get(), bare, Show().Slides()[0]->GetLight()->Picture().texture.Get(), whole);
    auto bareFrame = [&](int) {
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
    auto playerFrame = [&](int i) {
        Show().Update(i / 60.0);
        device_->BeginScene();
        Show().Render(false);
        device_->EndScene();
    };

    int playerIndex = 0, bareIndex = 0;
    Block(playerFrame, playerIndex);  // warm-up
    Block(bareFrame, bareIndex);
    std::vector<double> player, plain;
    for (int b = 0; b < kBlocks; ++b) {
        player.push_back(Block(playerFrame, playerIndex));
        plain.push_back(Block(bareFrame, bareIndex));
    }
    std::sort(player.begin(), player.end());
    std::sort(plain.begin(), plain.end());
    const double p = player[kBlocks / 2], q = plain[kBlocks / 2];
    std::printf("slide benchmark %ux%u: player median_ms=%.3f bare median_ms=%.3f ratio=%.3f\n", kBenchWidth,
                kBenchHeight, p, q, p / q);
}

}  // namespace
