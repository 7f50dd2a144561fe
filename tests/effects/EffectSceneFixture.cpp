/*
 * Makes the documents the effect tests run on, entirely in memory, and plays them. Texel functions
 * are rendered to PNG bytes, which go into a one-picture document together with the effects,
 * images and objects of a recipe; the document is then loaded and stepped frame by frame, and
 * tests compare probes of the back buffer or read effect parameters back. Pictures are made
 * through the fixture's Direct3D device, so the device must exist before a document can be
 * written. Helpers that return a value report a failure and carry on.
 */
#include "EffectSceneFixture.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
// The modification time of the plain effect files, fixed so documents come out the same:
// 2026-01-01 00:00:00 UTC in seconds since 1970.
constexpr int64_t kPlainEffectStamp = 1767225600;

}  // namespace

DS_HLSLEffectFile ContentEffectLink(int32_t id)
{
    if (id < kFirstPlainEffectId) return DS_HLSLEffectFile(id, L"common_res.dll");
    const std::wstring path = L"C:\\Lumenforge\\effects\\" + std::to_wstring(id) + L".fxo";
    // The fixed stamp makes the key equal on each call, so the link an object names matches the
    // one its bytes were embedded under.
    return DS_HLSLEffectFile(FileLinkKey{path, kPlainEffectStamp});
}

// Column 130 falls in band 2 and is blue; from column 256 the bands start again with red.
D3DCOLOR BandTexel(UINT x, UINT) { return std::array<D3DCOLOR, 4>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}[(x / 64) % 4]; }
D3DCOLOR StripeTexel(UINT, UINT y) { return (y / 16) % 2 ? 0xFFFFFFFF : 0xFF000000; }
// The modulo keeps each level inside its own byte: x = 3, y = 5 gives 0xFF030580, and x = 256
// starts again at red 0.
D3DCOLOR GradientTexel(UINT x, UINT y) { return 0xFF000080 | (x % 256) << 16 | (y % 256) << 8; }

std::vector<uint8_t> EffectSceneFixture::PictureFile(UINT width, UINT height, const TexelFunction& texel)
{
    ComHolder<IDirect3DTexture9> texture;
    if (FAILED(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr)))
        return {};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return {};
    for (UINT y = 0; y < height; ++y) {
        // Pitch counts bytes and may exceed width * 4, so the row is found in bytes before the
        // cast to texels.
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch);
        for (UINT x = 0; x < width; ++x) row[x] = texel(x, y);
    }
    // The level has to be unlocked before D3DX can read it for saving.
    texture->UnlockRect(0);
    ComHolder<IDirect3DSurface9> level;
    ComHolder<ID3DXBuffer> file;
    if (FAILED(texture->GetSurfaceLevel(0, level.Receive()))) return {};
    // PNG is lossless, so the decoded picture holds exactly the texels written above.
    if (FAILED(D3DXSaveSurfaceToFileInMemory(file.Receive(), D3DXIFF_PNG, level.Get(), nullptr, nullptr))) return {};
    const auto* bytes = static_cast<const uint8_t*>(file->GetBufferPointer());
    return std::vector<uint8_t>(bytes, bytes + file->GetBufferSize());
}

ComHolder<IDirect3DTexture9> EffectSceneFixture::LeftHalfMask()
{
    ComHolder<IDirect3DTexture9> mask;
    if (FAILED(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, mask.Receive(), nullptr))) return mask;
    D3DLOCKED_RECT locked{};
    // An empty holder is returned here, as the texture created above has no defined contents yet.
    if (FAILED(mask->LockRect(0, &locked, nullptr, 0))) return ComHolder<IDirect3DTexture9>();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                x < 32 ? 0xFFFFFFFF : 0x00FFFFFF;
    mask->UnlockRect(0);
    return mask;
}

std::vector<uint8_t> EffectSceneFixture::PackedEffectBytes(int32_t id)
{
    const ResourceBytes found = FindModuleResource(nullptr, L"FXO", static_cast<uint32_t>(id));
    return found ? std::vector<uint8_t>(found.data, found.data + found.size) : std::vector<uint8_t>();
}

std::vector<uint8_t> EffectSceneFixture::WriteEffectSlide(const EffectSlideRecipe& recipe, ObjectList objects)
{
    const std::vector<uint8_t> picture = PictureFile(recipe.pictureWidth, recipe.pictureHeight, recipe.texel);
    // An ASSERT would need a void function, so a failure is recorded and writing goes on.
    EXPECT_FALSE(picture.empty()) << "the picture file could not be made";
    return WriteShow([&](DS_DocResManager& writer, DS_SlideShow_Light& show) {
        auto embed = [&](const FileLinkKey& link, const std::vector<uint8_t>& bytes) {
            writer.RecordLinkData(link, bytes.data(), static_cast<uint32_t>(bytes.size()));
        };
        for (int32_t id : recipe.embeddedEffects) embed(ContentEffectLink(id).Key(), PackedEffect(id));
        for (const EmbeddedEffect& effect : recipe.extraEffects) embed(effect.link, effect.bytes);
        for (const EmbeddedImage& image : recipe.images) EmbedImage(writer, image);

        ResourceRecord pictureRecord;
        pictureRecord.SetName(L"C:\\slides\\effect-picture.png");
        pictureRecord.SetData(picture.data(), static_cast<uint32_t>(picture.size()));
        // Shared by the first slide and the later ones: each gets its own link made from the same
        // picture record.
        const auto slideUnder = [&](const LightFactory& light) {
            auto slide = std::make_unique<DS_SlideContainer>();
            slide->fadeIn.value = 0;
            slide->fadeOut.value = 0;
            slide->display.value = 1e6f;
            slide->SetLight(light(writer.LinkFromRecord(pictureRecord)));
            return slide;
        };
        auto slide = slideUnder(recipe.makeLight);
        // List order is kept, which is what Object(index) counts by. The objects are moved out, so
        // this callback can fill a slide only once.
        for (auto& object : objects) slide->AddDocumentObject(std::move(object));
        show.AddSlide(std::move(slide));
        for (const LightFactory& light : recipe.laterLights) show.AddSlide(slideUnder(light));
    });
}

// The frames become the image set of the image's own link in the writer; the link's
// writer then stores them with the document.
void EffectSceneFixture::EmbedImage(DS_DocResManager& writer, const EmbeddedImage& image)
{
    std::vector<ResourceRecord> frames;
    std::vector<float> durations;
    for (const EmbeddedImage::Frame& frame : image.frames) {
        const std::vector<uint8_t> file = PictureFile(frame.width, frame.height, frame.texel);
        EXPECT_FALSE(file.empty()) << "a frame's picture file could not be made";
        ResourceRecord record;
        // The size before the push is the frame's index, giving each frame a name of its own:
        // frame0.png, frame1.png.
        record.SetName(L"C:\\slides\\frame" + std::to_wstring(frames.size()) + L".png");
        record.SetData(file.data(), static_cast<uint32_t>(file.size()));
        frames.push_back(std::move(record));
        durations.push_back(frame.duration);
    }
    // A single frame is linked with an empty duration list, whatever its duration field says.
    if (frames.size() < 2) durations.clear();
    writer.LinkImageFrames(image.link, frames, durations);
}

void EffectSceneFixture::Play(const EffectSlideRecipe& recipe, ObjectList objects, double seconds)
{
    // A failed load leaves Play only; the calling test goes on unless it checks for the failure.
    ASSERT_EQ(Load(WriteEffectSlide(recipe, std::move(objects)), kPlacementStretch), S_OK);
    // Adding 1/60 repeatedly drifts, so the small slack keeps the last frame in: 0.5 seconds gives
    // 31 frames, 0 gives the one at time 0.
    for (double t = 0.0; t <= seconds + 1e-9; t += kFrameStep) Frame(t);
}

PixelProbe EffectSceneFixture::PannedFrame(const EffectSlideRecipe& recipe, unsigned int depth, float centre)
{
    auto doc = std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 0, 0, 8, 8, true));
    doc->depth.value = depth;
    ObjectList objects;
    objects.push_back(std::move(doc));
    Play(recipe, std::move(objects));
    // This frame is run by hand so that the camera offset can be set between the update and the
    // drawing.
    Show().Update(1.0);
    g_currentView->SetCentreOffset(true, centre, centre, kWidth, kHeight);
    EXPECT_EQ(device_->BeginScene(), S_OK);
    Show().Render(false);
    device_->EndScene();
    return ProbeBackBuffer();
}

bool EffectSceneFixture::ResetDeviceWithScene(UINT width, UINT height)
{
    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    // Direct3D 9 refuses a reset while default-pool resources live, hence the releases first. On
    // failure nothing is restored. On success the manager comes back before the show, the reverse
    // of the release order.
    if (!ResetDevice(width, height)) return false;
    scene_.manager->OnResetDevice();
    Show().RestoreDeviceResources();
    return true;
}

// Looks at the first slide only, since the later ones are written without objects.
DS_ABObj& EffectSceneFixture::Object(size_t index) { return *Show().Slides()[0]->Objects().at(index); }

std::vector<float> EffectSceneFixture::Floats(ID3DXEffect* effect, const char* name, UINT count)
{
    // The result of the read is not checked; a null effect also leaves the -1 values in place.
    std::vector<float> values(count, -1.0f);
    if (effect) effect->GetFloatArray(name, values.data(), count);
    return values;
}

int EffectSceneFixture::Differing(const PixelProbe& a, const PixelProbe& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const Rgba p = a.At(x, y), q = b.At(x, y);
            // The largest channel difference decides, and alpha is ignored. With tolerance 8, reds
            // of 10 and 18 count as equal, 10 and 19 as differing.
            count += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > tolerance;
        }
    return count;
}

::testing::AssertionResult AllNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                   float tolerance)
{
    // Comparing sizes first keeps the loop from indexing past the shorter list. A NaN fails, as no
    // comparison with it holds.
    bool within = actual.size() == expected.size();
    for (size_t i = 0; within && i < actual.size(); ++i) within = std::abs(actual[i] - expected[i]) <= tolerance;
    if (within) return ::testing::AssertionSuccess();
    auto text = [](const std::vector<float>& v) {
        std::string s;
        for (float f : v) s += std::to_string(f) + " ";
        return s;
    };
    // Values print with six decimals, so a mismatch smaller than that can show two identical
    // lists.
    return ::testing::AssertionFailure() << "got " << text(actual) << "expected " << text(expected);
}
