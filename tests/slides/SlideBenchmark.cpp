// Benchmarks, not tests (disabled; never part of a CTest run), each measured side by
// side on one device at 1024 x 768 in alternating blocks, reporting medians:
//  - OneSlideFillAgainstABareQuad: the frame time of a one-slide Fill document against a
//    bare draw of the same picture as one full-screen textured quad;
//  - FullScreenEffectAgainstPlainSlide: the same slide with one full-screen effect
//    (DS_WavesFX) over it, drawn onto the frame (mode 0) and over the composed scene
//    (mode 1), against the slide without it and the bare quad;
//  - DistortionsAgainstPlainSlide: one slide holding one object of each of the nine
//    pattern, water and distortion classes (composing, mode 1), each column enabling one of them (the plain column none), each
//    reported as its ratio to the plain slide.
// (The MP3 slide benchmark is in Mp3SlideBenchmark.cpp.)
// Run them with
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SlideBenchmark*'
// (one command line).
#include "slides/BenchmarkTiming.h"
#include "slides/SlideTestSupport.h"

#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"

#include <algorithm>
#include <type_traits>
#include <cstdio>

namespace {

constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;
constexpr int kBlocks = 6, kFramesPerBlock = 200;

// The packed waves effect, a resource of this program.
constexpr uint32_t kWavesEffect = 301;

class SlideBenchmark : public SlideFixture {
protected:
    // Mean milliseconds per frame of `frame` + Present over one block.
    template <class Frame>
    double Block(Frame frame, int& index)
    {
        return TimeBlock(device_.Get(), frame, index, kFramesPerBlock).mean;
    }

    // Medians of `kBlocks` blocks per column, the columns taking turns after one
    // warm-up block each.
    template <class Frame>
    std::vector<double> Medians(const std::vector<Frame>& columns)
    {
        std::vector<int> index(columns.size(), 0);
        std::vector<std::vector<double>> times(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) Block(columns[c], index[c]);
        for (int b = 0; b < kBlocks; ++b)
            for (size_t c = 0; c < columns.size(); ++c) times[c].push_back(Block(columns[c], index[c]));
        std::vector<double> medians;
        for (const std::vector<double>& t : times) medians.push_back(Median(t));
        return medians;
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

// Each distortion as the slide's objects would hold it: its effect embedded under its
// link (a plain file's for the classes that preset none), the rest at its defaults.
struct BenchedEffect {
    const char* name;
    uint32_t resource;  // the packed effect, a resource of this program
    std::function<std::unique_ptr<DS_FX_Constructor>()> make;
};

template <class T>
std::unique_ptr<DS_FX_Constructor> Benched(const std::function<void(T&)>& set = {})
{
    auto effect = std::make_unique<T>();
    effect->mode.value = 1;
    if constexpr (std::is_base_of_v<DS_CentralBased, T>) effect->centre.value = D3DXVECTOR3(512, 384, 0);
    if (set) set(*effect);
    return effect;
}

// Test picture `resource` (one of the solid pictures) embedded in the document being
// written under `record`'s link.
DS_ImageFileLink EmbeddedPicture(ResourceRecord record, uint32_t resource)
{
    const ResourceBytes picture = FindModuleResource(nullptr, L"DDS", resource);
    record.SetData(picture.data, static_cast<uint32_t>(picture.size));
    return g_docResManager->LinkFromRecord(record);
}

TEST_F(SlideBenchmark, DISABLED_DistortionsAgainstPlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const BenchedEffect benched[] = {
        {"pattern", 317,
         [] {
             auto brush = std::make_unique<DS_PatternBrush>();
             brush->mode.value = 1;
             ResourceRecord tile;
             tile.SetName(L"C:\\bench\\tile.png");
             brush->pattern = EmbeddedPicture(tile, 201);
             return std::unique_ptr<DS_FX_Constructor>(std::move(brush));
         }},
        {"water", 318,
         [] {
             auto water = std::make_unique<DS_WaterFX>();
             water->mode.value = 1;
             water->bumpImage = EmbeddedPicture(ResourceRecord(89, L"common_res.dll"), 202);
             return std::unique_ptr<DS_FX_Constructor>(std::move(water));
         }},
        {"move", 311, [] { return Benched<DS_MoveFX>(); }},
        {"expand", 312, [] { return Benched<DS_ExpandFX>(); }},
        {"radial_wave", 313, [] { return Benched<DS_RadialWaveFX>(); }},
        {"rotation", 314, [] { return Benched<DS_RotationFX>([](auto& e) { e.ellipseRatio.SetValue(1000, nullptr); }); }},
        {"bend", 315, [] { return Benched<DS_BendFX>([](auto& e) { e.swing1.SetValue(200, nullptr); }); }},
        {"perspective", 316, [] { return Benched<DS_PerspectiveFX>([](auto& e) { e.depth.SetValue(200, nullptr); }); }},
    };
    SlideRecipe recipe;
    recipe.display = 1e6f;
    const std::vector<uint8_t> document = WriteDocument({recipe}, [&](DS_SlideShow_Light& show) {
        for (const BenchedEffect& b : benched) {
            std::unique_ptr<DS_FX_Constructor> effect = b.make();
            if (effect->effectLink.GetPath().empty())
                effect->effectLink = DS_HLSLEffectFile(FileLinkKey{L"C:\\bench\\" + std::to_wstring(b.resource) + L".fxo", 1});
            const ResourceBytes packed = FindModuleResource(nullptr, L"FXO", b.resource);
            g_docResManager->RecordLinkData(effect->effectLink.Key(), packed.data, static_cast<uint32_t>(packed.size));
            show.Slides()[0]->AddDocumentObject(std::move(effect));
        }
    });
    ASSERT_EQ(Load(document, kPlacementFill), S_OK);
    const auto& objects = Show().Slides()[0]->Objects();
    ASSERT_EQ(objects.size(), std::size(benched));
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_TRUE(static_cast<DS_FX_Constructor&>(objects[i]->Constructor()).Effect()) << benched[i].name;

    // Column 0 the plain slide; column i + 1 enables object i alone.
    std::vector<std::function<void(int)>> columns;
    for (size_t enabled = 0; enabled <= objects.size(); ++enabled) {
        columns.push_back([&, enabled, frame = PlayerFrame()](int i) {
            for (size_t o = 0; o < objects.size(); ++o) objects[o]->SetEnabled(o + 1 == enabled);
            frame(i);
        });
    }
    const std::vector<double> m = Medians(columns);
    std::printf("distortion benchmark %ux%u: plain median_ms=%.3f", kBenchWidth, kBenchHeight, m[0]);
    for (size_t i = 0; i < std::size(benched); ++i)
        std::printf(" %s median_ms=%.3f ratio=%.3f", benched[i].name, m[i + 1], m[i + 1] / m[0]);
    std::printf("\n");
}

}  // namespace
