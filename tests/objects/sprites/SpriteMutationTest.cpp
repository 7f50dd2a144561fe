// Valid sprite documents, one row per family of sprite classes, each played, then
// truncated and mutated: every variant loads or is refused, and plays without a crash
// or a non-finite value reaching the device. Later sprite classes add their rows.
#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include <functional>

namespace {

class SpriteMutationTest : public SpriteSceneFixture {
protected:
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
        ObjectList objects;
        objects.push_back(std::move(sprites));
        objects.push_back(std::move(glow));
        objects.push_back(std::move(fx));
        return WriteEffectSlide(recipe, std::move(objects));
    }

    static const std::vector<Row>& Rows()
    {
        static const std::vector<Row> rows{{"test controllers", &SpriteMutationTest::TestControllers, 3}};
        return rows;
    }
};

TEST_F(SpriteMutationTest, EachValidDocumentPlaysEveryObject)
{
    for (const Row& row : Rows()) {
        ASSERT_TRUE(LoadAndPlay(row.document(*this))) << row.name;
        EXPECT_EQ(Show().Slides()[0]->Objects().size(), row.objects) << row.name;
    }
}

TEST_F(SpriteMutationTest, TruncationsAndRandomMutationsLoadOrAreRefused)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        TruncateAndMutate(row.document(*this), 400, 20261213);
    }
}

}  // namespace
