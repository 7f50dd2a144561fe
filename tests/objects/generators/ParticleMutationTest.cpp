// Valid generator documents, one row per family of generator classes, each played,
// then truncated and mutated: every variant loads or is refused, and plays without a
// crash or a non-finite value reaching the device. Later generator classes add their
// rows.
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "objects/generators/BrownAnimation.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/Smoke.h"

#include <functional>

namespace {

class ParticleMutationTest : public ParticleSceneFixture {
protected:
    struct Row {
        const char* name;
        std::function<std::vector<uint8_t>(ParticleMutationTest&)> document;
        size_t objects;
    };

    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe(64, 64);
        recipe.embeddedEffects = {kParticleMaskLink};
        recipe.images = {ParticlePicture(ParticlePictureLink(1), DotTexel),
                         ParticlePicture(ParticlePictureLink(2), QuadrantTexel)};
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

    static const std::vector<Row>& Rows()
    {
        static const std::vector<Row> rows{
            {"test generators", &ParticleMutationTest::TestGenerators, 6},
            {"textured sprites", &ParticleMutationTest::SpriteGenerators, 3},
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
        TruncateAndMutate(row.document(*this), 300, 20261213);
    }
}

}  // namespace
