// Valid generator documents, one row per family of generator classes, each played,
// then truncated and mutated: every variant loads or is refused, and plays without a
// crash or a non-finite value reaching the device. Later generator classes add their
// rows.
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "objects/generators/Lightning.h"
#include "objects/generators/RadialRays.h"
#include "objects/generators/SingleRectGenerators.h"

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
        recipe.embeddedEffects = {kParticleMaskLink, kGlowLink, kPlantLink, kAnimationLink};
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

    static const std::vector<Row>& Rows()
    {
        static const std::vector<Row> rows{
            {"test generators", &ParticleMutationTest::TestGenerators, 6},
            {"lightning, plant, animation, rays", &ParticleMutationTest::ConcreteGenerators, 4},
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
