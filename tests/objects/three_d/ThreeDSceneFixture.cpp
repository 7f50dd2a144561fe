/*
 * Builds what the 3D slide tests draw and then fixes it in a known state. The recipe embeds
 * generated meshes and flat or disc pictures under link keys, while an array of leaves carries its
 * mesh and picture in its own records. The two posing methods work on run-time objects reached
 * through the list index, so that entry must already exist.
 */
#include "ThreeDSceneFixture.h"

#include "DemoMeshes.h"

namespace {

constexpr UINT kPictureSide = 64;

// Adding 0.5 measures from the texel's centre, which keeps the disc symmetric. Squares are
// compared, so 0.16 is 0.4 squared: the radius is 25.6 of 64 texels. Texel (32, 32) gives 0.5 and
// is white; (0, 0) gives 1984.5 against 655.36 and is clear.
D3DCOLOR DialTexel(UINT x, UINT y)
{
    const float dx = x + 0.5f - kPictureSide / 2.0f, dy = y + 0.5f - kPictureSide / 2.0f;
    return dx * dx + dy * dy <= 0.16f * kPictureSide * kPictureSide ? 0xFFFFFFFF : 0x00000000;
}

EmbeddedImage Picture(const FileLinkKey& link, TexelFunction texel)
{
    return {link, {{kPictureSide, kPictureSide, std::move(texel)}}};
}

FileLinkKey ModuleLink(int32_t id) { return DS_FileLink3(id, L"common_res.dll").Key(); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

EffectSlideRecipe ThreeDSceneFixture::Recipe()
{
    EffectSlideRecipe recipe;
    recipe.embeddedEffects.clear();
    recipe.extraEffects = {{ModuleLink(kButterflyBodyMeshId), Bytes(MeshToX(ButterflyBodyMesh()))},
                           {ModuleLink(kButterflyWingMeshId), Bytes(MeshToX(ButterflyWingMesh()))},
                           {ModuleLink(kClockMeshId), Bytes(MeshToX(ClockFaceMesh()))}};
    recipe.images = {Picture(ModuleLink(6), [](UINT, UINT) { return kBodyColour; }),
                     Picture(ModuleLink(71), DialTexel),
                     Picture(ModuleLink(72), [](UINT, UINT) { return D3DCOLOR{0xFF000000}; }),
                     Picture(kWingPicture, [](UINT, UINT) { return kWingColour; })};
    return recipe;
}

std::unique_ptr<DS_3D_in_2D_array_Constructor> ThreeDSceneFixture::Leaves(unsigned int count, bool withTexture)
{
    auto leaves = std::make_unique<DS_3D_in_2D_array_Constructor>();
    leaves->itemCount.value = count;
    const std::vector<uint8_t> mesh = Bytes(MeshToX(LeafMesh()));
    leaves->meshRecord.SetName(L"C:\\objects\\leaf.x");
    leaves->meshRecord.SetData(mesh.data(), static_cast<uint32_t>(mesh.size()));
    if (withTexture) {
        const std::vector<uint8_t> picture = PictureFile(kPictureSide, kPictureSide, [](UINT, UINT) { return kLeafColour; });
        leaves->textureRecord.SetName(L"C:\\objects\\leaf.png");
        leaves->textureRecord.SetData(picture.data(), static_cast<uint32_t>(picture.size()));
    }
    leaves->drift.itemSize.value = 48;
    leaves->drift.direction.SetAngle(270);
    return leaves;
}

void ThreeDSceneFixture::SetClockTime(size_t index, int hour, int minute)
{
    // The cast to a reference throws std::bad_cast if the entry's controller is of another class.
    auto& clock = dynamic_cast<DS_ClockConstructor&>(MeshObject(index).Controller());
    // Hour and minute are captured by value because the clock calls this after SetClockTime has
    // returned.
    clock.localTime = [hour, minute](std::tm& out) {
        out.tm_hour = hour, out.tm_min = minute, out.tm_sec = 0;
        return true;
    };
}

void ThreeDSceneFixture::PoseButterfly(size_t index, float x, float y, float heading, float wingAngle)
{
    auto& body = dynamic_cast<AC_Butterfly&>(*MeshObject(index).Instances().at(0)->Root().Controller());
    body.position = {x, y, 0.0f};
    body.heading = {heading, heading, 350.0f};
    body.roll = {0.0f, 0.0f, 50.0f};
    body.wingAngle = wingAngle;
    // Zero speed goes with the fixed angle above; a moving wing would leave it.
    body.wingSpeed = 0.0f;
    body.upperLimit = 90.0f;
    body.lowerLimit = -90.0f;
}
