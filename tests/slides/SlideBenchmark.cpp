// Benchmarks, not tests (disabled; never part of a CTest run; scripts/bench runs them),
// each measured side by side on one device at 1024 x 768 in alternating blocks:
//  - OneSlideFillAgainstABareQuad: the frame of a one-slide Fill document against the
//    bare draw of the same picture as one full-screen textured quad;
//  - DistortionsAgainstABareQuad: one slide holding one object of each of the nine
//    pattern, water and distortion classes (composing, mode 1), each case enabling one
//    of them, against the bare quad of the slide's picture;
//  - WaterfallLayersAgainstThePlainSlide: a waterfall over the whole picture with its
//    noise pass and 1 or 8 layers (the count is fixed when resources are made, so two
//    objects, enabled in turn) against the same slide with both disabled, and the cost
//    of one added layer against the plain frame (goal: at most one full-screen pass).
// (The MP3 slide benchmark is in Mp3SlideBenchmark.cpp, the effects of the effect
// program in tests/effects/EffectBenchmark.cpp.) By hand:
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SlideBenchmark*'
#include "slides/SlideBench.h"
#include "slides/SlideTestSupport.h"

#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WeatherEffects.h"

#include <iterator>
#include <string>
#include <type_traits>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr double kPlainSlideGoal = 1.15, kEffectGoal = 2.0;

using SlideBenchmark = SlideFixture;

TEST_F(SlideBenchmark, DISABLED_OneSlideFillAgainstABareQuad)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    SlideRecipe recipe;
    recipe.display = 1e6f;  // one slide: never switches anyway
    ASSERT_EQ(Load(WriteDocument({recipe}), kPlacementFill), S_OK);

    TexturedQuad bare;
    IDirect3DTexture9* picture = Show().Slides()[0]->GetLight()->Picture().texture.Get();
    const std::vector<CaseTimes> t = MeasureCases(
        device_.Get(), {PlayerFrame(device_.Get(), Show()), BareQuadFrame(device_.Get(), picture, bare)}, kBlocks,
        kFramesPerBlock);
    PrintBenchRow("bare full-screen quad", BenchKind::Frame, t[1], "bare full-screen quad", t[1].medianMs);
    PrintBenchRow("plain slide (Fill)", BenchKind::Frame, t[0], "bare full-screen quad", t[1].medianMs,
                  kPlainSlideGoal);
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

TEST_F(SlideBenchmark, DISABLED_DistortionsAgainstABareQuad)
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
        {"radial wave", 313, [] { return Benched<DS_RadialWaveFX>(); }},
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

    // Case i enables object i alone, on the show's one clock; the last case is the bare quad.
    int next = 0;
    std::vector<BenchFrame> cases;
    for (size_t enabled = 0; enabled < objects.size(); ++enabled) {
        cases.push_back([&, enabled, frame = PlayerFrame(device_.Get(), Show())](int) {
            for (size_t o = 0; o < objects.size(); ++o) objects[o]->SetEnabled(o == enabled);
            frame(next++);
        });
    }
    TexturedQuad bare;
    cases.push_back(BareQuadFrame(device_.Get(), Show().Slides()[0]->GetLight()->Picture().texture.Get(), bare));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), cases, kBlocks, kFramesPerBlock);
    for (size_t i = 0; i < std::size(benched); ++i) {
        const std::string row = std::string(benched[i].name) + " mode 1";
        PrintBenchRow(row.c_str(), BenchKind::Effect, t[i], "bare full-screen quad", t.back().medianMs, kEffectGoal);
    }
}

// The waterfall's passes are grid draws over its quad; here the quad is the whole
// 64 x 48 test picture, which Fill lays over the whole 1024 x 768 target.
TEST_F(SlideBenchmark, DISABLED_WaterfallLayersAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    constexpr unsigned int kLayers[] = {1, 8};
    SlideRecipe recipe;
    recipe.display = 1e6f;
    const std::vector<uint8_t> document = WriteDocument({recipe}, [&](DS_SlideShow_Light& show) {
        const ResourceBytes packed = FindModuleResource(nullptr, L"FXO", 319);
        for (unsigned int layers : kLayers) {
            auto fall = std::make_unique<DS_WaterfallFX>();
            fall->quad.SetCentred(D3DXVECTOR3(32, 24, 0), 64, 48);
            fall->angle.SetValue(270, nullptr);
            fall->speed.SetValue(40, nullptr);
            fall->amount.SetValue(15, nullptr);
            fall->waveCount.value = layers;
            fall->noiseAmplitude.SetValue(40, nullptr);
            ResourceRecord noise;
            noise.SetName(L"C:\\bench\\noise.png");
            fall->noiseImage = EmbeddedPicture(noise, 202);
            fall->effectLink = DS_HLSLEffectFile(FileLinkKey{L"C:\\bench\\319.fxo", 1});
            g_docResManager->RecordLinkData(fall->effectLink.Key(), packed.data, static_cast<uint32_t>(packed.size));
            show.Slides()[0]->AddDocumentObject(std::move(fall));
        }
    });
    ASSERT_EQ(Load(document, kPlacementFill), S_OK);
    const auto& objects = Show().Slides()[0]->Objects();
    ASSERT_EQ(objects.size(), std::size(kLayers));
    for (const auto& object : objects) ASSERT_TRUE(static_cast<DS_FX_Constructor&>(object->Constructor()).Effect());

    // Case i enables waterfall i alone, on the show's one clock; the last case enables none.
    int next = 0;
    std::vector<BenchFrame> cases;
    for (size_t enabled = 0; enabled <= objects.size(); ++enabled) {
        cases.push_back([&, enabled, frame = PlayerFrame(device_.Get(), Show())](int) {
            for (size_t o = 0; o < objects.size(); ++o) objects[o]->SetEnabled(o == enabled);
            frame(next++);
        });
    }
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), cases, kBlocks, kFramesPerBlock);
    const double plain = t.back().medianMs;
    PrintBenchRow("waterfall: object disabled", BenchKind::Frame, t.back(), "waterfall: object disabled", plain);
    for (size_t i = 0; i < std::size(kLayers); ++i) {
        const std::string row = "waterfall noise + " + std::to_string(kLayers[i]) + " layers";
        // The noise pass and each layer: at most one full-screen pass each over the plain frame.
        PrintBenchRow(row.c_str(), BenchKind::Frame, t[i], "waterfall: object disabled", plain, 1.0 + 1.0 + kLayers[i]);
    }
    CaseTimes perLayer;
    perLayer.medianMs = (t[1].medianMs - t[0].medianMs) / (kLayers[1] - kLayers[0]);
    PrintBenchRow("waterfall per added layer", BenchKind::Step, perLayer, "waterfall: object disabled", plain, 1.0);
}

}  // namespace
