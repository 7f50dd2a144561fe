// Valid generator documents, one row per family of generator classes, each played,
// then truncated and mutated: every variant loads or is refused, and plays without a
// crash or a non-finite value reaching the device. Later generator classes add their
// rows.
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "common/NumericGuards.h"
#include "objects/generators/AirBrushes.h"
#include "objects/generators/AnimatedFont.h"
#include "objects/generators/BrownAnimation.h"
#include "objects/generators/FallingStars.h"
#include "objects/generators/Firework.h"
#include "objects/generators/Lightning.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/RadialRays.h"
#include "objects/generators/SingleRectGenerators.h"
#include "objects/generators/Smoke.h"
#include "slides/SlideBench.h"

#include <algorithm>
#include <functional>

namespace {

const FileLinkKey kGlyphPackage{L"common_res.dll", 2301};

class ParticleMutationTest : public ParticleSceneFixture {
protected:
    struct Row {
        const char* name;
        std::function<std::vector<uint8_t>(ParticleMutationTest&)> document;
        size_t objects;
        int rounds = 300;        // random mutations
        size_t truncations = 0;  // evenly spread; 0: one every 97 bytes
    };

    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe(64, 64);
        recipe.embeddedEffects = {kParticleMaskLink, kGlowLink, kPlantLink, kAnimationLink};
        recipe.images = {ParticlePicture(ParticlePictureLink(1), DotTexel),
                         ParticlePicture(ParticlePictureLink(2), QuadrantTexel),
                         ParticlePicture(kGlyphPackage, QuadrantTexel)};
        return recipe;
    }

    static void Look(DS_TexParticleGenerator& g, int32_t blendMode)
    {
        g.textures.emplace_back(DS_FileLink3(ParticlePictureLink(1)));
        g.textures.emplace_back(DS_FileLink3(ParticlePictureLink(2)));
        g.effectLink = ContentEffectLink(kParticleMaskLink);
        g.blendMode.value = blendMode;
        g.life.value = 2;
        g.speed.value = 20;
    }

    // Every test generator: drifting sources with trails, a masked screen generator of
    // two batches, a plain one, emitters, a region and a point.
    std::vector<uint8_t> TestGenerators()
    {
        auto particles = std::make_unique<TestParticleGenerator>();
        particles->driftX = 30.0f;
        particles->trailSwitch.value = 1;
        particles->speed.value = 10;
        for (float x : {10.0f, 30.0f}) particles->sources.emplace_back(x, 20.0f, 0.0f);
        auto joined = std::make_unique<TestTexGenerator>();
        Look(*joined, 1);
        joined->batches = 2;
        joined->trailSwitch.value = 1;
        for (float x : {16.0f, 48.0f}) joined->sources.emplace_back(x, 32.0f, 0.0f);
        auto plain = std::make_unique<TestTexGenerator>();
        Look(*plain, 0);
        plain->maskFlag = 0;
        plain->sources.emplace_back(32.0f, 32.0f, 0.0f);
        auto origins = std::make_unique<TestOriginGenerator>();
        Look(*origins, 2);
        origins->originLife.value = 50;
        origins->originsPerSecond.value = 4;
        origins->direction.value = 90;
        origins->direction.spread.value = 30;
        auto region = std::make_unique<TestRegionGenerator>();
        Look(*region, 3);
        region->region.SetCentred(D3DXVECTOR3(32, 32, 0), 40, 20);
        auto point = std::make_unique<TestStaticGenerator>();
        Look(*point, 0);
        point->position.value = D3DXVECTOR3(5, 6, 0);
        ObjectList objects;
        objects.push_back(std::move(particles));
        objects.push_back(std::move(joined));
        objects.push_back(std::move(plain));
        objects.push_back(std::move(origins));
        objects.push_back(std::move(region));
        objects.push_back(std::move(point));
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // Painted skies and lettering: twinkling stars, a custom brush on a cycle, glints
    // through the mask in screen mode, an aurora, and lettering of two glyphs.
    std::vector<uint8_t> AirBrushesAndLettering()
    {
        const auto paint = [](DS_AirBrush& brush, int32_t blendMode) {
            Look(brush, blendMode);
            brush.pointSize.value = 12;
            for (float x : {12.0f, 40.0f}) brush.AddPoint(D3DXVECTOR3(x, 30, 0), 1.0f, 0.8f, 0.3f, x);
        };
        auto stars = std::make_unique<DS_TwinklingStars>();
        paint(*stars, 0);
        auto brush = std::make_unique<DS_CustomAirBrush>();
        paint(*brush, 0);
        brush->brushImage = DS_ImageFileLink(DS_FileLink3(ParticlePictureLink(2)));
        brush->frameSpeed.value = 100;
        brush->TimeLine().mode.value = 1;
        brush->TimeLine().SetCycleMilliseconds(100, 500, 100, 300);
        auto bling = std::make_unique<DS_Bling>();
        paint(*bling, 1);
        bling->glintSpeed.value = 50;
        bling->growTime.value = 20;
        bling->shrinkTime.value = 30;
        bling->spinSpeed.value = 10;
        bling->minimumSize.value = 20;
        auto aurora = std::make_unique<DS_Aurora>();
        paint(*aurora, 3);
        aurora->curtainHeight.value = 30;
        aurora->height.amplitude.value = 40;
        aurora->sway.amplitude.value = 5;
        aurora->sway.speed.value = 50;
        auto font = std::make_unique<DS_AnimatedFont>();
        Look(*font, 0);
        font->text.value = L"Hi";
        font->scale.value = 50;
        font->animationSpeed.value = 100;
        font->position.value = D3DXVECTOR3(32, 32, 0);
        font->characterMap[L'H'] = kGlyphPackage;
        for (float x : {8.0f, 36.0f}) {
            font->glyphImages.emplace_back(DS_FileLink3(kGlyphPackage));
            font->sources.emplace_back(x, 20.0f, 0.0f);
        }
        ObjectList objects;
        objects.push_back(std::move(stars));
        objects.push_back(std::move(brush));
        objects.push_back(std::move(bling));
        objects.push_back(std::move(aurora));
        objects.push_back(std::move(font));
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // The caps, each reached by a huge stored value: the trail cap by a saturated trail
    // rate, the source cap by a stored list past it (3 MB), the emitter cap by a huge
    // rate. Each play fills its cap once (262,144 trails, sources or emitters; the
    // particles also drawn, 16 chunks), which costs about two frames of the first row.
    std::vector<uint8_t> SaturatedTrailRate() { return OneObject(TrailRateGenerator()); }
    std::vector<uint8_t> SourcesPastTheCap() { return OneObject(SourcesGenerator()); }
    std::vector<uint8_t> EmitterRatePastTheCap() { return OneObject(EmitterGenerator()); }

    static std::unique_ptr<DS_ABObj_Constructor> TrailRateGenerator()
    {
        auto g = std::make_unique<TestTexGenerator>();
        Look(*g, 0);
        g->trailRate.value = 0xFFFFFFFFu;
        g->trailSwitch.value = 1;
        g->quadSide = 2.0f;
        for (float x : {16.0f, 48.0f}) g->sources.emplace_back(x, 32.0f, 0.0f);
        return g;
    }

    static std::unique_ptr<DS_ABObj_Constructor> SourcesGenerator()
    {
        auto g = std::make_unique<TestParticleGenerator>();
        g->quadSide = 2.0f;
        g->sources.resize(kMaxLiveElements + 1);
        for (size_t i = 0; i < g->sources.size(); ++i)
            g->sources[i].position = D3DXVECTOR3(float(i % 64), float(i / 64 % 64), 0.0f);
        return g;
    }

    static std::unique_ptr<DS_ABObj_Constructor> EmitterGenerator()
    {
        auto g = std::make_unique<TestOriginGenerator>();
        Look(*g, 2);
        g->originLife.value = 50;
        g->originsPerSecond.value = 0xFFFFFFFFu;
        return g;
    }

    // A firework bursting with every spark it may hold, each leaving saturated trails.
    static std::unique_ptr<DS_ABObj_Constructor> FireworkGenerator()
    {
        auto g = std::make_unique<DS_FireworkSimple>();
        Look(*g, 1);
        g->effectLink = ContentEffectLink(kGlowLink);
        g->position.value = D3DXVECTOR3(32, 32, 0);
        g->sparksPerBurst.value = 0xFFFFFFFFu;
        g->sparkSize.value = 2;
        g->burstSpeed.SetValue(10, nullptr);
        g->trailSwitch.value = 1;
        g->trailRate.value = 0xFFFFFFFFu;
        g->life.SetValue(50, nullptr);
        g->TimeLine().mode.value = 1;
        return g;
    }

    // Every cap of the rows above twice, and two saturated fireworks: lists that want
    // several times the show's budget.
    std::vector<uint8_t> EveryCapTwice()
    {
        ObjectList objects;
        for (int i = 0; i < 2; ++i) {
            objects.push_back(TrailRateGenerator());
            objects.push_back(SourcesGenerator());
            objects.push_back(EmitterGenerator());
            objects.push_back(FireworkGenerator());
        }
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // The live elements of every generator on the slide: particles, emitters, points.
    size_t LiveElements()
    {
        size_t live = 0;
        for (size_t i = 0; i < Show().Slides()[0]->Objects().size(); ++i) {
            DS_ParticleGenerator& g = Particles(i).Generator();
            live += g.sources.size() + g.trails.size();
            if (auto* origins = dynamic_cast<DS_ParticleOriginGenerator*>(&g)) live += origins->origins.size();
        }
        return live;
    }

    std::vector<uint8_t> OneObject(std::unique_ptr<DS_ABObj_Constructor> generator)
    {
        ObjectList objects;
        objects.push_back(std::move(generator));
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // Smoke, a path animation turned along its path and wandering sprites.
    std::vector<uint8_t> SpriteGenerators()
    {
        auto smoke = std::make_unique<DS_Smoke>();
        Look(*smoke, 0);
        smoke->wind.SetValue(70, nullptr);
        smoke->originLife.SetValue(25, nullptr);
        smoke->originsPerSecond.value = 10;
        smoke->spriteSize.value = 16;
        smoke->direction.value = 90;
        smoke->position.value = D3DXVECTOR3(32, 60, 0);
        auto path = std::make_unique<DS_PathAnimtion>();
        Look(*path, 1);
        for (float x : {8.0f, 56.0f, 30.0f}) path->path.push_back(PointHandle::Make(x, x / 2, 0));
        path->travelSpeed.SetValue(20, nullptr);
        path->size.SetValue(25, nullptr);
        path->orientation.value = 1;
        auto wanderers = std::make_unique<DS_BrownAnimation>();
        Look(*wanderers, 0);
        wanderers->spriteCount.value = 5;
        wanderers->size.SetValue(20, nullptr);
        wanderers->wander.speedFactor.SetValue(25, nullptr);
        wanderers->region.SetCentred(D3DXVECTOR3(32, 32, 0), 30, 20);
        ObjectList objects;
        objects.push_back(std::move(smoke));
        objects.push_back(std::move(path));
        objects.push_back(std::move(wanderers));
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // A branched lightning on a cycle, a plant, an animation and an irregular fan of rays.
    std::vector<uint8_t> ConcreteGenerators()
    {
        auto bolt = std::make_unique<DS_LightningGN>();
        Look(*bolt, 1);
        bolt->effectLink = ContentEffectLink(kGlowLink);
        bolt->start.value = D3DXVECTOR3(4, 4, 0);
        bolt->end.value = D3DXVECTOR3(60, 56, 0);
        bolt->coreWidth.value = 3;
        bolt->glowWidth.value = 9;
        bolt->detail.value = 4;
        bolt->jaggedness.SetValue(40, nullptr);
        bolt->branchLength.SetValue(50, nullptr);
        bolt->branches.value = 2;
        bolt->subBranches.value = 3;
        bolt->twigs.value = 4;
        bolt->TimeLine().mode.value = 1;
        auto plant = std::make_unique<DS_Plant>();
        Look(*plant, 2);
        plant->effectLink = ContentEffectLink(kPlantLink);
        plant->rectangle.SetCentred(D3DXVECTOR3(32, 32, 0), 20, 40);
        plant->windSpeed.SetValue(50, nullptr);
        plant->bendMagnitude.SetValue(50, nullptr);
        auto animation = std::make_unique<DS_StaticAnimation>();
        Look(*animation, 0);
        animation->effectLink = ContentEffectLink(kAnimationLink);
        animation->rectangle.SetCentred(D3DXVECTOR3(16, 16, 0), 16, 16);
        animation->animationSpeed.SetValue(100, nullptr);
        auto rays = std::make_unique<DS_RadialRays>();
        Look(*rays, 3);
        rays->position.value = D3DXVECTOR3(40, 20, 0);
        rays->rayLength.value = 30;
        rays->rayWidth.value = 6;
        rays->rayCount.value = 9;
        rays->irregular.value = 1;
        rays->lengthSpread.SetValue(50, nullptr);
        rays->rotationSpeed.SetValue(50, nullptr);
        ObjectList objects;
        objects.push_back(std::move(bolt));
        objects.push_back(std::move(plant));
        objects.push_back(std::move(animation));
        objects.push_back(std::move(rays));
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // A burst of fireworks on a cycle and a fountain, both with trails through the glow.
    std::vector<uint8_t> Fireworks()
    {
        ObjectList objects;
        for (int fountain = 0; fountain < 2; ++fountain) {
            auto g = std::make_unique<DS_FireworkSimple>();
            Look(*g, fountain ? 0 : 1);
            g->effectLink = ContentEffectLink(kGlowLink);
            g->position.value = D3DXVECTOR3(32, 32, 0);
            g->sparksPerBurst.value = fountain ? 10 : 30;
            g->sparkSize.value = 4;
            g->burstSpeed.SetValue(10, nullptr);
            g->haloFactor.SetValue(50, nullptr);
            g->trailSwitch.value = 1;
            g->trailRate.SetValue(10, nullptr);
            g->life.SetValue(50, nullptr);
            g->trailSize.SetValue(10, nullptr);
            if (!fountain) g->TimeLine().mode.value = 1;
            objects.push_back(std::move(g));
        }
        return WriteEffectSlide(Recipe(), std::move(objects));
    }

    // Shooting stars with trails through the glow mask, over the whole picture.
    std::vector<uint8_t> FallingStars()
    {
        auto stars = std::make_unique<DS_FallingStars>();
        Look(*stars, 1);
        stars->textures.emplace_back(DS_FileLink3(ParticlePictureLink(1)));
        stars->textures.emplace_back(DS_FileLink3(ParticlePictureLink(2)));
        stars->effectLink = ContentEffectLink(kGlowLink);
        stars->region.SetCentred(D3DXVECTOR3(32, 32, 0), 64, 64);
        stars->starRate.SetValue(1000, nullptr);
        stars->starSpeed.SetValue(5, nullptr);
        stars->direction.SetValue(300, nullptr);
        stars->starSize.value = 6;
        stars->haloFactor.SetValue(50, nullptr);
        stars->fadeInTime.SetValue(10, nullptr);
        stars->holdTime.SetValue(20, nullptr);
        stars->fadeOutTime.SetValue(20, nullptr);
        stars->trailSwitch.value = 1;
        stars->trailRate.SetValue(15, nullptr);
        stars->trailSize.SetValue(50, nullptr);
        stars->life.SetValue(30, nullptr);
        return OneObject(std::move(stars));
    }

    // The cap rows are mutated a few times only: every play of theirs fills a cap.
    static const std::vector<Row>& Rows()
    {
        static const std::vector<Row> rows{
            {"test generators", &ParticleMutationTest::TestGenerators, 6},
            {"air brushes and lettering", &ParticleMutationTest::AirBrushesAndLettering, 5},
            {"saturated trail rate", &ParticleMutationTest::SaturatedTrailRate, 1, 2, 2},
            {"sources past the cap", &ParticleMutationTest::SourcesPastTheCap, 1, 2, 2},
            {"emitter rate past the cap", &ParticleMutationTest::EmitterRatePastTheCap, 1, 2, 2},
            {"textured sprites", &ParticleMutationTest::SpriteGenerators, 3},
            {"lightning, plant, animation, rays", &ParticleMutationTest::ConcreteGenerators, 4},
            {"falling stars", &ParticleMutationTest::FallingStars, 1},
            {"fireworks", &ParticleMutationTest::Fireworks, 2},
        };
        return rows;
    }
};

TEST_F(ParticleMutationTest, EachValidDocumentPlaysEveryObject)
{
    for (const Row& row : Rows()) {
        ASSERT_TRUE(LoadAndPlay(row.document(*this))) << row.name;
        EXPECT_EQ(Show().Slides()[0]->Objects().size(), row.objects) << row.name;
    }
}

TEST_F(ParticleMutationTest, TruncationsAndRandomMutationsLoadOrAreRefused)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> document = row.document(*this);
        const size_t stride = row.truncations == 0 ? 97 : std::max<size_t>(97, document.size() / row.truncations);
        TruncateAndMutate(document, row.rounds, 20261213, stride);
    }
}

// Each document but the cap rows (whose frames fill a cap: the same code, far more
// allocations) loaded and played while allocations in turn fail (kHeavyDocumentSweep).
TEST_F(ParticleMutationTest, AllocationFailuresEndInAShowOrAShownError)
{
    for (const Row& row : Rows()) {
        if (row.truncations != 0) continue;
        SCOPED_TRACE(row.name);
        const SweepCounts counts = SweepAllocationFailures(row.document(*this), {0.0, 0.5, 40.0}, kHeavyDocumentSweep);
        PrintSweep(row.name, counts);
        EXPECT_GT(counts.outOfMemory, 0u);
        if (HasFailure()) return;
    }
}

// Lists that want several times the show's budget: at every frame the live elements
// of all of them are charged and stay within it, the budget fills, and dropping the show
// gives all of it back.
TEST_F(ParticleMutationTest, ManySaturatedGeneratorsStayWithinTheShowBudget)
{
    ASSERT_EQ(Load(EveryCapTwice()), S_OK);
    const std::shared_ptr<ShowBudget> budget = Show().Budget();
    for (double t : {0.0, 0.05, 0.1, 0.15, 0.5}) {
        Frame(t);
        SCOPED_TRACE(t);
        EXPECT_LE(LiveElements(), budget->Elements()) << "every live element is charged";
        EXPECT_LE(budget->Elements(), budget->ElementLimit());
        EXPECT_LE(budget->Bytes(), budget->ByteLimit());
    }
    EXPECT_GT(budget->PeakBytes() + budget->ByteLimit() / 8, budget->ByteLimit()) << "the budget was reached";
    scene_.show.reset();
    EXPECT_EQ(budget->Elements(), 0u) << "a dropped show gives its budget back";
    EXPECT_EQ(budget->Bytes(), 0u);
}

// A benchmark, not a test (scripts/bench runs it): the worst-case generator documents,
// their load and frames at the bench size, for the hostile section. By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*HostileBenchmark*'
TEST_F(ParticleMutationTest, DISABLED_HostileBenchmarkCapsAndTheFullBudget)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"hostile: saturated trail rate", SaturatedTrailRate()},
        {"hostile: sources past the cap", SourcesPastTheCap()},
        {"hostile: emitter rate past the cap", EmitterRatePastTheCap()},
        {"hostile: every particle cap twice (budget full)", EveryCapTwice()},
    };
    for (const auto& row : rows) {
        const std::vector<uint8_t>& bytes = row.bytes;
        const BenchFrame frame = PlayerFrame(device_.Get(), [this]() -> DS_SlideShow_Light& { return Show(); });
        PrintHostileRow(row.name, MeasureHostile(device_.Get(), [&] { ASSERT_EQ(Load(bytes), S_OK); }, frame, 3, 10));
    }
}

}  // namespace
