// The slide show: the fade overlay's level over a slide's life, the slide sequence,
// held and single slides, and the documents that are refused.
#include "slides/SlideTestSupport.h"

#include "effects/fullscreen/BrushObject.h"
#include "effects/fullscreen/WavesEffect.h"
#include "objects/generators/ParticlesObj.h"
#include "objects/generators/RadialRays.h"
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/SpriteObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// [fade level] -------------------------------------------------------------------
TEST(SlideFadeLevel, OverASlidesLife)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        double e;
        float fadeIn, display, fadeOut;
        bool hold;
        float level;
    } rows[] = {
        {0.0, 1, 7, 1, false, 1.0f},     // the fade-in begins black
        {0.25, 1, 7, 1, false, 0.75f},   // fading in
        {1.0, 1, 7, 1, false, 0.0f},     // displayed
        {8.0, 1, 7, 1, false, 0.0f},     // the display's last moment
        {8.5, 1, 7, 1, false, 0.5f},     // fading out
        {9.0, 1, 7, 1, false, 1.0f},     // black at the end
        {12.0, 1, 7, 1, false, 1.0f},    // past the end (a long frame): clamped
        {500.0, 1, 7, 1, true, 0.0f},    // held: never fades out
        {0.5, 1, 7, 1, true, 0.5f},      // held slides fade in
        {0.0, 0, 7, 1, false, 0.0f},     // no fade-in
        {9.0, 1, 7, 0, false, 1.0f},     // fade-out 0: (e - 8) / 0 is +infinite, clamped to 1
        {8.0, 0, 8, 0, false, 0.0f},     // no fades, at the display's end
        {-1.0, 0, 8, 1, false, 1.0f},    // fade-in 0 before the start: (0 + 1) / 0, clamped
        {0.5, -1, 7, 1, false, 0.0f},    // a negative fade-in never fades in
        {-2.0, 1, 7, 1, false, 1.0f},    // before the start (time going back): clamped
        {3.0, 1, -7, 1, false, 1.0f},    // negative display: at once fading out, clamped
        {1.0, nan, 7, 1, false, 0.0f},   // NaN timings give 0
        {1.0, 1, nan, nan, false, 0.0f},
    };
    for (const Row& r : rows) {
        const float level = SlideFadeLevel(r.e, r.fadeIn, r.display, r.fadeOut, r.hold);
        EXPECT_FLOAT_EQ(level, r.level) << "e " << r.e << ", timings " << r.fadeIn << " / " << r.display << " / "
                                        << r.fadeOut << (r.hold ? ", held" : "");
    }
}

struct SequenceRow {
    double t;
    size_t slide;  // index of the current slide after the update
    float level;   // the overlay's level
    Rgba picture;  // the current slide's colour, shown under the overlay
};

class SlideShowTest : public SlideFixture {
protected:
    static SlideRecipe Slide(TestPicture picture, float fadeIn, float display, float fadeOut, int hold = 0)
    {
        SlideRecipe s;
        s.picture = picture;
        s.fadeIn = fadeIn, s.display = display, s.fadeOut = fadeOut, s.hold = hold;
        return s;
    }

    // One frame per row: the slide, the level and the centre pixel (the picture
    // darkened by the overlay's level).
    void PlayRows(const std::vector<SequenceRow>& rows);
};

void SlideShowTest::PlayRows(const std::vector<SequenceRow>& rows)
{
    for (const SequenceRow& row : rows) {
        Frame(row.t);
        EXPECT_EQ(Show().CurrentIndex(), row.slide) << "t = " << row.t;
        EXPECT_NEAR(Show().FadeLevel(), row.level, 1e-4) << "t = " << row.t;
        auto darkened = [&](uint8_t c) { return static_cast<uint8_t>(std::lround(c * (1.0 - row.level))); };
        const Rgba want{darkened(row.picture.r), darkened(row.picture.g), darkened(row.picture.b)};
        EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, want, 3)) << "t = " << row.t;
    }
}

TEST_F(SlideShowTest, TwoSlidesFadeThroughBlack)
{
    // Fade-in 1, display 7, fade-out 1, first update at t = 100.
    ASSERT_EQ(Load(WriteDocument({Slide(kRedPicture, 1, 7, 1), Slide(kBluePicture, 1, 7, 1)})), S_OK);
    const std::vector<SequenceRow> rows = {
        {100.0, 0, 0.0f, kRed},   // start time 99: shown at once
        {104.0, 0, 0.0f, kRed},
        {107.0, 0, 0.0f, kRed},   // the fade-out begins
        {107.5, 0, 0.5f, kRed},
        {108.0, 0, 1.0f, kRed},   // black
        {108.25, 1, 1.0f, kBlue},  // the first update after 108: slide 2, still black
        {108.75, 1, 0.5f, kBlue},
        {109.25, 1, 0.0f, kBlue},  // one second later: shown
    };
    PlayRows(rows);
    EXPECT_DOUBLE_EQ(Show().StartTime(), 108.25);
}

TEST_F(SlideShowTest, AnOutgoingSlideWithoutFadeInSwitchesAtLevelZero)
{
    ASSERT_EQ(Load(WriteDocument({Slide(kRedPicture, 0, 1, 1), Slide(kBluePicture, 1, 1, 1)})), S_OK);
    const std::vector<SequenceRow> rows = {
        {0.0, 0, 0.0f, kRed}, {2.5, 1, 0.0f, kBlue}, {2.55, 1, 0.95f, kBlue},
    };
    PlayRows(rows);
}

TEST_F(SlideShowTest, ThreeSlidesCycleInOrder)
{
    ASSERT_EQ(Load(WriteDocument({Slide(kRedPicture, 0.5f, 1, 0.5f), Slide(kGreenPicture, 0.5f, 1, 0.5f),
                                  Slide(kBluePicture, 0.5f, 1, 0.5f)})),
              S_OK);
    // Each slide lasts 2 s from its start time; the first started at -0.5.
    const std::vector<SequenceRow> rows = {
        {0.0, 0, 0.0f, kRed},   {1.0, 0, 0.0f, kRed},   {1.6, 1, 1.0f, kGreen}, {2.6, 1, 0.0f, kGreen},
        {3.7, 2, 1.0f, kBlue},  {4.7, 2, 0.0f, kBlue},  {5.8, 0, 1.0f, kRed},   {6.8, 0, 0.0f, kRed},
        {7.9, 1, 1.0f, kGreen}, {8.9, 1, 0.0f, kGreen}, {10.0, 2, 1.0f, kBlue},
    };
    PlayRows(rows);
    EXPECT_EQ(Show().NextIndex(), 0u) << "after the last slide comes the first";
}

TEST_F(SlideShowTest, AHeldSlideNeverEnds)
{
    ASSERT_EQ(Load(WriteDocument({Slide(kGreenPicture, 1, 1, 1, 1), Slide(kBluePicture, 1, 1, 1)})), S_OK);
    for (int i = 0; i <= 100; ++i) {
        Show().Update(i * 100.0);
        ASSERT_EQ(Show().CurrentIndex(), 0u) << "t = " << i * 100;
        ASSERT_FLOAT_EQ(Show().FadeLevel(), 0.0f) << "t = " << i * 100;
    }
    Frame(10001.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kGreen));
}

TEST_F(SlideShowTest, ASingleSlideNeverFades)
{
    ASSERT_EQ(Load(WriteDocument({Slide(kRedPicture, 1, 1, 1)})), S_OK);
    for (int i = 0; i <= 50; ++i) {
        Show().Update(i * 0.7);
        ASSERT_FLOAT_EQ(Show().FadeLevel(), 0.0f) << "t = " << i * 0.7;
    }
    Frame(40.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kRed));
}

TEST_F(SlideShowTest, PlaysOnAcrossADeviceReset)
{
    SlideRecipe first = Slide(kRedPicture, 1, 1, 1);
    first.objects.push_back(TestObjectRecipe(1, 0xFF00FF00, 0, 0, 32, 32, true));  // composes
    ASSERT_EQ(Load(WriteDocument({first, Slide(kBluePicture, 1, 1, 1)})), S_OK);
    Frame(0.0);
    ASSERT_TRUE(ProbeBackBuffer().Near(16, 16, kGreen));

    // The host's losing step, the reset, its ready step.
    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    ASSERT_TRUE(ResetDevice(kWidth, kHeight)) << "a default-pool object outlived the losing step";
    scene_.manager->OnResetDevice();
    Show().RestoreDeviceResources();

    Frame(1.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(16, 16, kGreen));
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kRed));
    Frame(3.5);  // the second slide starts (black), then shows
    Frame(4.75);
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kBlue));
}

// Default-pool memory does not grow with the slides visited: a slide's composition
// pair lives while it is shown, and the manager's own targets are left alone by slide
// starts (only the host's ready step re-creates them).
TEST_F(SlideShowTest, ComposingSlidesHoldOnePairWhateverTheyShow)
{
    const TestPicture pictures[] = {kRedPicture, kGreenPicture, kBluePicture};
    const Rgba colours[] = {kRed, kGreen, kBlue};
    std::vector<SlideRecipe> slides;
    for (int i = 0; i < 10; ++i) {
        SlideRecipe slide = Slide(pictures[i % 3], 0.5f, 1, 0.5f);
        slide.objects.push_back(TestObjectRecipe(i, 0xFFFFFF00, 0, 0, 32, 32, true));  // composes
        slides.push_back(slide);
    }
    ASSERT_EQ(Load(WriteDocument(slides)), S_OK);
    RenderTargetPair* managerPair = scene_.manager->GetRenderTarget(TextureKey::Fresh(L"held"));
    ASSERT_TRUE(managerPair && managerPair->HasTextures());
    ComHolder<IDirect3DTexture9> managerTexture;
    managerTexture.Share(managerPair->Current());

    // 2 s per slide (2.25 s at four frames a second): twice round the ten slides.
    size_t mostPairs = 0, starts = 0, lastIndex = 0;
    std::vector<int> displayedFrames(10, 0);
    for (int frame = 0; frame <= 200; ++frame) {
        Frame(frame * 0.25);
        size_t pairs = 0;
        for (const RefPtr<DS_SlideContainer>& slide : Show().Slides())
            if (slide->GetLight().Get()->Composition().HasTextures()) ++pairs;
        mostPairs = std::max(mostPairs, pairs);
        const size_t index = Show().CurrentIndex();
        if (index != lastIndex) ++starts;
        lastIndex = index;
        if (Show().FadeLevel() > 0.0f) continue;
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(kWidth / 2, kHeight / 2, colours[index % 3])) << "slide " << index << " at frame " << frame;
        EXPECT_TRUE(probe.Near(16, 16, {255, 255, 0})) << "slide " << index << " composed its object";
        ++displayedFrames[index];
    }
    EXPECT_GE(starts, 19u) << "twice round the show";
    for (size_t i = 0; i < 10; ++i) EXPECT_GT(displayedFrames[i], 0) << "slide " << i << " was shown";
    EXPECT_LE(mostPairs, 2u) << "composition pairs alive at once";
    EXPECT_EQ(managerPair->Current(), managerTexture.Get()) << "a slide start re-created the manager's targets";
}

TEST_F(SlideShowTest, AudioFilesAndTheRootVersion)
{
    DS_SlideShow_Light show;
    auto audio = std::make_unique<DS_AudioFile>();
    audio->name = L"Nocturne";
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    audio->file.SetName(L"C:\\music\\nocturne.mp3");
    audio->file.SetData(bytes, sizeof bytes);
    show.AddAudioFile(std::move(audio));
    std::vector<uint8_t> stored = WrittenBytes([&](DS_IOF_Virtual& a) { show.Write(a); });
    stored[2 * 18 + 4] = 7;  // the root version (after the 18-unit class name) is not tested
    StoredReader reader(stored);
    std::unique_ptr<DS_SlideShow_Light> read = ReadRootSlideShow(reader.archive);
    ASSERT_EQ(read->AudioFiles().size(), 1u);
    EXPECT_EQ(read->AudioFiles()[0]->name, L"Nocturne");
    EXPECT_EQ(read->AudioFiles()[0]->file.Name(), L"C:\\music\\nocturne.mp3");
    EXPECT_EQ(read->AudioFiles()[0]->file.Size(), 5u);
    EXPECT_FALSE(reader.archive.Exhausted());
}

// [unreadable documents] ---------------------------------------------------------
// The UTF-16 bytes of `name` in `bytes`, from `from`: their offset, or npos.
size_t FindName(const std::vector<uint8_t>& bytes, const std::wstring& name, size_t from = 0)
{
    const auto* units = reinterpret_cast<const uint8_t*>(name.data());
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), units,
                                units + name.size() * 2);
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

// `name` (found from `from`) overwritten with `other`, a name of the same length.
std::vector<uint8_t> Renamed(std::vector<uint8_t> bytes, const std::wstring& name, const std::wstring& other,
                             size_t from = 0)
{
    const size_t at = FindName(bytes, name, from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) std::memcpy(bytes.data() + at, other.data(), other.size() * 2);
    return bytes;
}

std::vector<uint8_t> CutAt(std::vector<uint8_t> bytes, size_t at)
{
    EXPECT_LT(at, bytes.size());
    bytes.resize(std::min(at, bytes.size()));
    return bytes;
}

TEST_F(SlideShowTest, UnreadableDocumentsAreRefusedLikeAMissingOne)
{
    SlideRecipe first = Slide(kRedPicture, 1, 1, 1);
    first.objects = {TestObjectRecipe(1, 0xFF00FF00, 0, 0, 8, 8)};
    const std::vector<uint8_t> two = WriteDocument({first, Slide(kBluePicture, 1, 1, 1)});
    const std::vector<uint8_t> one = WriteDocument({first});
    const size_t secondSlide = FindName(two, L"DS_SlideContainer", FindName(two, L"DS_SlideContainer") + 2);
    const size_t onlyLight = FindName(one, L"DS_2D_Light");

    // The colour RenderPicture clears to shows where a picture is missing (a cut manager).
    const Rgba noPicture{0xF0, 0x0F, 0xFF};
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        HRESULT result;
        size_t slides;  // when loaded
        Rgba centre;    // when loaded, once the second slide shows (or the only one)
    } rows[] = {
        {"no bytes", {}, kSceneDocumentMissing, 0, {}},
        {"the header alone", CutAt(one, 4 + 2 * 11), kSceneDocumentMissing, 0, {}},
        {"no slides", WriteDocument({}), kSceneDocumentMissing, 0, {}},
        {"an unknown light class", Renamed(one, L"DS_2D_Light", L"DS_2D_Lighz"), kSceneDocumentMissing, 0, {}},
        {"an unknown slide class", Renamed(one, L"DS_SlideContainer", L"DS_SlideContainez"), kSceneDocumentMissing,
         0, {}},
        {"an unknown object class", Renamed(one, L"LumenTestObject", L"lumenTestObject"), kSceneDocumentMissing, 0,
         {}},
        {"an unknown class in the second slide", Renamed(two, L"DS_SlideContainer", L"DS_SlideContainez", secondSlide),
         kSceneDocumentMissing, 0, {}},
        {"the only slide's light cut short", CutAt(one, onlyLight + 8), kSceneDocumentMissing, 0, {}},
        {"the second slide cut short", CutAt(two, secondSlide + 40), S_OK, 1, noPicture},
        {"the manager's last table cut short", CutAt(two, two.size() - 2), S_OK, 2, kBlue},
        {"the whole document", two, S_OK, 2, kBlue},
    };
    for (Row& row : rows) {
        const HRESULT hr = Load(row.bytes);
        EXPECT_EQ(hr, row.result) << row.what;
        if (FAILED(hr)) {
            EXPECT_EQ(scene_.show, nullptr) << row.what;
            EXPECT_EQ(g_docResManager, nullptr) << row.what;
            continue;
        }
        ASSERT_NE(scene_.show, nullptr) << row.what;
        EXPECT_EQ(g_docResManager, scene_.manager.get()) << row.what;
        ASSERT_EQ(Show().Slides().size(), row.slides) << row.what;
        for (const auto& slide : Show().Slides()) EXPECT_TRUE(slide->HasLight()) << row.what;
        // Slides of 1 + 1 + 1 s: at 4.75 the second is shown (or the only one stays).
        for (double t : {0.0, 3.5, 4.75}) Frame(t);
        EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, row.centre, 3)) << row.what;
    }
}

TEST_F(SlideShowTest, TheProgramsOwnDocumentResource)
{
    // The test program carries no "DDS" 107: like the player without its scene.
    const LoadedScene scene = LoadSceneDocument();
    EXPECT_EQ(scene.result, kSceneDocumentMissing);
    EXPECT_EQ(scene.show, nullptr);
}

// [clock preset] -----------------------------------------------------------------
// Each slide played as after a week of showing without a break: at its start every
// clock of the light and of each object family (time line, effect speed clock, sprite
// controller clock, generator clock) is what a week of frames would have accumulated,
// while the slides still come at the same offsets. Without a preset the clocks start
// from nothing, as ever.
TEST_F(SlideShowTest, AClockPresetStartsEverySlideAsAfterThatMuchShowing)
{
    constexpr double kWeek = 604800.0;
    auto addObjects = [](DS_SlideShow_Light& show) {
        for (const RefPtr<DS_SlideContainer>& slide : show.Slides()) {
            auto waves = std::make_unique<DS_WavesFX>();
            waves->speed.SetValue(150, nullptr);
            auto rays = std::make_unique<DS_RadialRays>();
            rays->rotationSpeed.SetValue(70, nullptr);
            auto fish = std::make_unique<DS_FishConstructor>();
            fish->speed.SetValue(80, nullptr);
            slide->AddDocumentObject(std::move(waves));
            slide->AddDocumentObject(std::move(rays));
            slide->AddDocumentObject(std::move(fish));
        }
    };
    struct Clocks {
        double object = 0, effect = 0, effectFactor = 0, rays = 0, raysFactor = 0, fish = 0, fishFactor = 0,
               camera = 0, cameraFactor = 0;
    };
    auto clocksOf = [](const DS_SlideContainer& slide) {
        Clocks c;
        const DS_SlideContainer::ObjectList& objects = slide.Objects();
        if (objects.size() != 3) return c;
        c.object = objects[0]->Constructor().TimeLine().Cycle().ObjectClock();
        const DS_FX_Constructor& effect = static_cast<DS_BrushObj&>(*objects[0]).Effect();
        c.effect = effect.Clock();
        c.effectFactor = effect.speed.Result();
        const auto& rays = static_cast<DS_RadialRays&>(static_cast<DS_ParticlesObj&>(*objects[1]).Generator());
        c.rays = rays.rotationSpeed.AccumulatedTime();
        c.raysFactor = rays.rotationSpeed.Result();
        const DS_BaseSpriteProp& fish = static_cast<DS_SpriteArrayObj&>(*objects[2]).Controller();
        c.fish = fish.Clock();
        c.fishFactor = static_cast<float>(fish.speed.value) * 0.02f;
        const DSM_Camera& camera = slide.GetLight()->camera;
        c.camera = camera.speed.AccumulatedTime();
        c.cameraFactor = camera.speed.Result();
        return c;
    };
    // Slide 0 shows at once for its display and fade-out (11 s); slide 1 follows.
    struct Row {
        const char* what;
        double preset, firstFrame;
    } rows[] = {
        {"no preset", 0.0, 0.0},
        {"a week", kWeek, kWeek},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(Load(WriteDocument({SlideRecipe{}, SlideRecipe{}}, addObjects)), S_OK) << row.what;
        Show().SetClockPreset(row.preset);
        for (size_t k = 0; k < 2; ++k) {
            const double t = row.firstFrame + (k == 0 ? 0.0 : 11.5);
            Frame(t);
            ASSERT_EQ(Show().CurrentIndex(), k) << row.what << ": the slides keep their timing";
            const Clocks c = clocksOf(*Show().CurrentSlide());
            ASSERT_GT(c.effectFactor * c.raysFactor * c.fishFactor * c.cameraFactor, 0.0) << row.what;
            if (row.preset > 0.0) {
                EXPECT_EQ(c.object, kWeek) << row.what << ", slide " << k;
                EXPECT_NEAR(c.effect, kWeek * c.effectFactor, 1e-6 * kWeek) << row.what << ", slide " << k;
                EXPECT_NEAR(c.rays, kWeek * c.raysFactor, 1e-6 * kWeek) << row.what << ", slide " << k;
                EXPECT_NEAR(c.fish, kWeek * c.fishFactor, 1e-6 * kWeek) << row.what << ", slide " << k;
                EXPECT_NEAR(c.camera, kWeek * c.cameraFactor, 1e-6 * kWeek) << row.what << ", slide " << k;
            } else {
                // The first step after a start adds the show time to the object clock;
                // the speed clocks take at most one capped step of 0.2 s.
                EXPECT_EQ(c.object, t) << row.what << ", slide " << k;
                EXPECT_LE(c.effect, 0.2 * c.effectFactor + 1e-6) << row.what << ", slide " << k;
                EXPECT_LE(c.rays, 0.2 * c.raysFactor + 1e-6) << row.what << ", slide " << k;
                EXPECT_LE(c.fish, 0.2 * c.fishFactor + 1e-6) << row.what << ", slide " << k;
            }
        }
    }
}

}  // namespace
