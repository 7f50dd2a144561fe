// Valid sprite documents, one row per family of sprite classes, each played, then
// truncated and mutated: every variant loads or is refused, and plays without a crash
// or a non-finite value reaching the device. Later sprite classes add their rows.
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"

#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include "document/TimeLine.h"
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/FlowSprites.h"
#include "objects/sprites/DischargeBolt.h"
#include "objects/sprites/Explosion.h"
#include "objects/text/TextObjects.h"

#include <functional>

namespace {

// Builds documents as bytes and sends them through the loader, so the tests cover reading as well
// as playing. Rows() ties each builder to the number of objects it writes, and the three tests
// walk the same rows: played as they are, truncated and mutated, and with failing allocations. A
// new family of sprite classes needs a builder and a row, and the tests then take it in without
// change.
class SpriteMutationTest : public SpriteSceneFixture {
protected:
    // The builder takes the fixture as an argument because the rows are static and shared by the
    // tests, while each test runs on a fixture object of its own. `objects` must match the number
    // of push_back calls in the builder.
    struct Row {
        const char* name;
        std::function<std::vector<uint8_t>(SpriteMutationTest&)> document;
        size_t objects;
    };

    // The test controller (a sheet with mirrors, a pulse and a second image), a glow
    // and an effect sprite over a picture with the sprite pictures embedded.
    std::vector<uint8_t> TestControllers()
    {
        const FileLinkKey first = SpritePictureLink(1), second = SpritePictureLink(2);
        EffectSlideRecipe recipe(64, 64);
        // The glow effect is embedded because the glow and the effect sprite below both link to
        // it.
        recipe.embeddedEffects = {kSpriteGlowLink};
        recipe.images = {SpritePicture(first, QuadrantTexel), SpritePicture(second, QuadrantTexel)};
        auto sprites = std::make_unique<TestSpriteController>();
        sprites->firstImage.SetKey(first);
        sprites->secondImage.SetKey(second);
        sprites->spriteCount.value = 6;
        sprites->spriteSize.value = 16;
        sprites->sheetFlag = true;
        sprites->frameCount = 2;
        sprites->framesPerSecond = 4.0f;
        sprites->horizontalMirror.value = 1;
        sprites->alphaPulseSpeed = 0.5f;
        sprites->scaleMax = 2.0f;
        // A spacing of 8 with 16-pixel sprites makes neighbours overlap by half.
        sprites->spacing = 8.0f;
        sprites->drift = 5.0f;
        auto glow = std::make_unique<TestGlowController>();
        glow->effectLink = ContentEffectLink(kSpriteGlowLink);
        glow->firstImage.SetKey(first);
        glow->secondImage.SetKey(second);
        glow->spriteCount.value = 3;
        glow->spriteSize.value = 16;
        auto fx = std::make_unique<TestFXController>();
        fx->effectLink = ContentEffectLink(kSpriteGlowLink);
        fx->firstImage.SetKey(first);
        fx->spriteSize.value = 16;
        // The controllers are handed over once their settings are complete; after the moves the
        // local pointers are null and must not be used.
        ObjectList objects;
        objects.push_back(std::move(sprites));
        objects.push_back(std::move(glow));
        objects.push_back(std::move(fx));
        return WriteEffectSlide(recipe, std::move(objects));
    }

    // The eight ambient and placed controllers, each with a pulse and a few sprites.
    std::vector<uint8_t> AmbientAndPlaced()
    {
        const FileLinkKey image = SpritePictureLink(1);
        EffectSlideRecipe recipe(64, 64);
        recipe.embeddedEffects.clear();
        recipe.images = {SpritePicture(image, QuadrantTexel, 256, 64)};
        ObjectList objects;
        // Applies the shared settings through the base class and takes ownership. Class-specific
        // fields must therefore be set before the call, and a value given there for one of these
        // five shared fields is overwritten.
        const auto add = [&](std::unique_ptr<DS_ParticleSystemCtrl> c) {
            c->firstImage.SetKey(image);
            c->spriteCount.value = 3;
            c->spriteSize.value = 16;
            c->alphaPulseSpeed = 2.0f;
            c->alphaMin = 0.1f;
            objects.push_back(std::move(c));
        };
        add(std::make_unique<DS_GodRayConstructor>());
        add(std::make_unique<DS_SparkleConstructor>());
        add(std::make_unique<DS_FogConstructor>());
        add(std::make_unique<DS_LightingConstructor>());
        add(std::make_unique<DS_GrassConstructor>());
        auto placed = std::make_unique<DS_StatObjConstructor>();
        placed->rotation.value = 30;
        placed->placement.extra1.value = 32;
        add(std::move(placed));
        add(std::make_unique<DS_FlowerConstructor>());
        auto discharge = std::make_unique<DS_DischargeConstructor>();
        discharge->sheetFlag = true;
        // Four frames across the 256 x 64 picture make each one 64 x 64.
        discharge->frameCount = 4;
        discharge->framesPerSecond = 30.0f;
        add(std::move(discharge));
        return WriteEffectSlide(recipe, std::move(objects));
    }

    // Fish, a bird sheet, ghosts on a cycle, a flow with four different sides and a
    // pulsing rain, each over its own picture.
    std::vector<uint8_t> FishAndFlows()
    {
        EffectSlideRecipe recipe(64, 64);
        recipe.embeddedEffects.clear();
        ObjectList objects;
        // Unlike the helper in AmbientAndPlaced, this one also embeds a picture for each
        // controller. `n` must differ from call to call, or two pictures would be stored under one
        // link.
        const auto add = [&](std::unique_ptr<DS_ParticleSystemCtrl> c, int n) {
            const FileLinkKey link = SpritePictureLink(n);
            recipe.images.push_back(SpritePicture(link, QuadrantTexel));
            c->firstImage.SetKey(link);
            c->spriteCount.value = 5;
            c->spriteSize.value = 12;
            objects.push_back(std::move(c));
        };
        add(std::make_unique<DS_FishConstructor>(), 1);
        auto bird = std::make_unique<DS_BirdConstructor>();
        bird->sheetFlag = true;
        bird->frameCount = 4;
        bird->framesPerSecond = 8.0f;
        add(std::move(bird), 2);
        auto ghost = std::make_unique<DS_GhostConstructor>();
        ghost->ConvertLegacyTimeLine();
        add(std::move(ghost), 3);
        auto flow = std::make_unique<DS_FlowConstructor>();
        flow->direction.value = 90;
        flow->flowSpeed = 40.0f;
        flow->wobbleAmplitude.value = 5;
        flow->wobbleRate.value = 8;
        flow->orientation.value = 2;
        // The sides get modes 0, 1, 2, 0 and fade-out times 0, 100, 200, 300. Sides 0 and 3 share
        // a mode but differ in fade-out, so no two sides are alike.
        for (int side = 0; side < 4; ++side) {
            flow->edges[side].mode.value = side % 3;
            flow->edges[side].fadeOutTime.value = 100u * side;
            flow->edges[side].maxWait.value = 300;
        }
        add(std::move(flow), 4);
        auto rain = std::make_unique<DS_RainConstructor>();
        rain->alphaPulseSpeed = 0.5f;
        rain->blendMode.value = 1;
        add(std::move(rain), 5);
        return WriteEffectSlide(recipe, std::move(objects));
    }

    // A bolt, an explosion and the three texts, with strip, halo, gradient, noise and a
    // text picture (a quadrant picture handed to each text).
    std::vector<uint8_t> BoltsExplosionsAndTexts()
    {
        // The strip's link names a module, yet a picture is embedded under the same key below, so
        // the document carries its own copy.
        const FileLinkKey strip{L"common_res.dll", 95}, halo = SpritePictureLink(2), gradient = SpritePictureLink(3),
                          noise = SpritePictureLink(4);
        EffectSlideRecipe recipe(64, 64);
        // Three effects are embedded because the objects here come from three families; the
        // explosion and the texts link to theirs by name below.
        recipe.embeddedEffects = {kSpriteGlowLink, kExplosionLink, kTextLink};
        recipe.images = {SpritePicture(strip, QuadrantTexel), SpritePicture(halo, QuadrantTexel),
                         SpritePicture(gradient, QuadrantTexel), SpritePicture(noise, QuadrantTexel)};
        auto bolt = std::make_unique<DS_DischargeFXConstructor>();
        bolt->spriteCount.value = 5;
        bolt->firstImage.SetKey(strip);
        bolt->secondImage.SetKey(halo);
        bolt->endPoint.value = D3DXVECTOR3(60, 50, 0);
        auto explosion = std::make_unique<DS_ExplosionConstructor>();
        explosion->effectLink = ContentEffectLink(kExplosionLink);
        explosion->firstImage.SetKey(gradient);
        explosion->secondImage.SetKey(noise);
        explosion->seed.value = 9;
        ObjectList objects;
        objects.push_back(std::move(bolt));
        objects.push_back(std::move(explosion));
        // The holder lives until the function returns. The texts receive the raw pointer, and the
        // slide is written in the return statement while the texture still exists.
        ComHolder<IDirect3DTexture9> picture;
        device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, picture.Receive(), nullptr);
        // The array is of the base type so that one loop can give the three kinds their common
        // settings. The order of its entries fixes their places in the object list.
        std::unique_ptr<DS_StaticTextConstructor> texts[] = {std::make_unique<DS_StaticTextConstructor>(),
                                                             std::make_unique<DS_ScrollingTextConstructor>(),
                                                             std::make_unique<DS_TextLinkConstructor>()};
        for (auto& text : texts) {
            text->effectLink = ContentEffectLink(kTextLink);
            text->width.value = 32;
            text->height.value = 8;
            text->SetTextTexture(picture.Get());
            objects.push_back(std::move(text));
        }
        // The list holds the bolt at 0, the explosion at 1 and the texts from 2 on, so the
        // scrolling text is at 3. Casting to a reference throws std::bad_cast if the order above
        // changes, instead of setting the field on the wrong object.
        dynamic_cast<DS_ScrollingTextConstructor&>(*objects[3]).scrollTime.value = 2;
        return WriteEffectSlide(recipe, std::move(objects));
    }

    static const std::vector<Row>& Rows()
    {
        // Built on the first call and shared afterwards. The entries are pointers to member
        // functions, which std::function calls on the fixture passed in, so no document is made
        // until a test asks for one.
        static const std::vector<Row> rows{
            {"test controllers", &SpriteMutationTest::TestControllers, 3},
            {"ambient and placed", &SpriteMutationTest::AmbientAndPlaced, 8},
            {"fish, birds, ghosts, flows, rain", &SpriteMutationTest::FishAndFlows, 5},
            {"bolts, explosions and texts", &SpriteMutationTest::BoltsExplosionsAndTexts, 5}};
        return rows;
    }
};

TEST_F(SpriteMutationTest, EachValidDocumentPlaysEveryObject)
{
    for (const Row& row : Rows()) {
        // An ASSERT, because the next line reads the slide of the show just loaded and has nothing
        // to read if loading failed.
        ASSERT_TRUE(LoadAndPlay(row.document(*this))) << row.name;
        // An object dropped while loading would leave the show playable and the other two tests
        // quietly exercising less than the row promises. The count catches that.
        EXPECT_EQ(Show().Slides()[0]->Objects().size(), row.objects) << row.name;
    }
}

TEST_F(SpriteMutationTest, TruncationsAndRandomMutationsLoadOrAreRefused)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // The numbers are constants, the same for each row, and the document is built afresh
        // before it is cut and changed.
        TruncateAndMutate(row.document(*this), 400, 20261213);
    }
}

// Each document loaded and played while each allocation in turn fails.
TEST_F(SpriteMutationTest, AllocationFailuresEndInAShowOrAShownError)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const SweepCounts counts = SweepAllocationFailures(row.document(*this), {0.0, 0.5, 40.0});
        // Printed before the check, so the counts are in the log even when the expectation below
        // fails.
        PrintSweep(row.name, counts);
        // At least one run must really have ended out of memory. A sweep in which no allocation
        // failed would pass without having tested anything.
        EXPECT_GT(counts.outOfMemory, 0u);
        // HasFailure also sees failures recorded inside the sweep, so the test stops at the first
        // bad row instead of sweeping the remaining documents.
        if (HasFailure()) return;
    }
}

}  // namespace
