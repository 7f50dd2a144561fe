// What test documents carry besides effect objects, through the real writer and reader:
// the recipe's images (a plain file's image set, a module image package), a light of
// the recipe's own class, and compiled effects under plain-file links.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"

namespace {

using EffectDocumentTest = EffectSceneFixture;

// A light of the test's own class: a second image link, stored before its base part.
class FramesTestLight final : public DS_2D_Light {
public:
    void Write(DS_IOF_Virtual& archive) const override
    {
        archive.WriteString(L"LumenFramesTestLight");
        archive.WriteInt(1);
        WriteImageLink(archive, frames);
        WriteBase(archive);
    }
    void ReadFields(DS_IOF_Virtual& archive, int32_t)
    {
        frames.Read(archive);
        ReadBase(archive);
    }

    DS_ImageFileLink frames;
};
LUMEN_REGISTER_LIGHT(FramesTestLight, L"LumenFramesTestLight");

const FileLinkKey kPlainImage{L"C:\\slides\\quadrants.png", 1767225600};
const FileLinkKey kPackage{L"common_res.dll", 601};
const Rgba kWhite{255, 255, 255};

// Red, green, blue and white quadrants of a 256 x 256 picture.
D3DCOLOR QuadrantTexel(UINT x, UINT y)
{
    const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return colours[(y / 128) * 2 + x / 128];
}

TexelFunction Solid(D3DCOLOR colour)
{
    return [colour](UINT, UINT) { return colour; };
}

// Texel (0, 0) of a 32-bit texture, read through a lock.
Rgba FirstTexel(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return {0, 0, 0, 0};
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return {0, 0, 0, 0};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return {0, 0, 0, 0};
    const D3DCOLOR c = *static_cast<const D3DCOLOR*>(locked.pBits);
    texture->UnlockRect(0);
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
}

TEST_F(EffectDocumentTest, ImagesAndTheFactorysLightTravelThroughTheDocument)
{
    EffectSlideRecipe recipe;
    recipe.images.push_back({kPlainImage, {{256, 256, QuadrantTexel}}});
    recipe.images.push_back(
        {kPackage, {{32, 32, Solid(0xFFFF0000), 0.25f}, {16, 16, Solid(0xFF00FF00), 0.5f}, {8, 8, Solid(0xFF0000FF), 0.75f}}});
    recipe.makeLight = [](const DS_ImageFileLink&) {
        auto light = std::make_unique<FramesTestLight>();
        light->imageLink = ImageLink(kPlainImage);
        light->frames = ImageLink(kPackage);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
    Play(recipe, {}, 0.5);

    auto* light = dynamic_cast<FramesTestLight*>(&Light());
    ASSERT_NE(light, nullptr) << "the factory's class, read back under its stored name";
    EXPECT_EQ(light->imageLink.Key(), kPlainImage);
    EXPECT_EQ(light->frames.Key(), kPackage);

    // Its picture is the embedded plain image, texel for texel over the back buffer.
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(64, 64, kRed));
    EXPECT_TRUE(probe.Near(192, 64, kGreen));
    EXPECT_TRUE(probe.Near(64, 192, kBlue));
    EXPECT_TRUE(probe.Near(192, 192, kWhite));

    // The package resolves from the document alone, every frame with its duration.
    const ImageSet& package = g_docResManager->GetModuleImageSet(light->frames);
    ASSERT_EQ(package.frames.size(), 3u);
    EXPECT_EQ(package.durations, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    const Rgba colours[3] = {kRed, kGreen, kBlue};
    for (size_t i = 0; i < 3; ++i) {
        const Rgba texel = FirstTexel(package.Frame(i));
        EXPECT_TRUE(texel.r == colours[i].r && texel.g == colours[i].g && texel.b == colours[i].b)
            << "frame " << i << ": " << ToString(texel);
    }
    EXPECT_EQ(package.width, 8u) << "the last frame's size";
}

// An effect class that names no module resource is linked as a plain file; the document
// carries its compiled effect under that path and stamp, and only there does it resolve.
TEST_F(EffectDocumentTest, AnEffectUnderAPlainFileLinkPlaysFromTheDocument)
{
    const FileLinkKey plainFile = ContentEffectLink(kFirstPlainEffectId).Key();
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "not embedded");
        EffectSlideRecipe recipe;
        recipe.embeddedEffects = {};
        if (embedded) recipe.extraEffects.push_back({plainFile, PackedEffect(kCopyLink)});
        Play(recipe, List(MakeEffect<DS_BackgroundCopy>([&](auto& e) {
                 e.effectLink = DS_HLSLEffectFile(plainFile);
                 e.shift.extra1.value = 64;
             })));
        EXPECT_EQ(Brush(0).Effect().effectLink.Key(), plainFile);
        EXPECT_EQ(EffectOf(0) != nullptr, embedded);
        // One band to the right when it draws: the green band shows the red one.
        EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, embedded ? kRed : kGreen));
    }
}

}  // namespace
