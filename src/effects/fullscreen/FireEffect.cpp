/*
 * Draws a two-coloured fire over the effect's own quad, from a pattern image and a noise image
 * that scrolls with the clock. Device setup fetches both textures and lays a grid over the quad;
 * each draw then passes matrices, textures, colours and the visibility-dependent values to the
 * shader and draws that grid. The grid takes its positions and texture coordinates from the quad
 * and the texture span at the moment it is built, so a later change to either needs another build.
 * The stored form has changed between versions, and the reader picks the fields by version number.
 */
#include "effects/fullscreen/FireEffect.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

namespace {

// [defaults] --------------------------------------------------------------------
constexpr DS_FX_Constructor::Defaults kDefaults{92, 50, 0.02f};
constexpr int32_t kWrittenVersion = 3;
constexpr uint32_t kQuadInOwnPartVersion = 2;  // the base quad and spare value stored here
constexpr uint32_t kOwnFieldsVersion = 2;      // the first version with the fire's own fields
constexpr unsigned long kYellow = 0x0000FFFFul, kRed = 0x000000FFul;  // 0x00BBGGRR
constexpr int32_t kPatternResource = 93, kNoiseResource = 8;
constexpr uint32_t kGridCells = 8;
// Limits the grid's right texture coordinate to 1 / 0.01 = 100 and keeps a zero span from dividing
// by zero.
constexpr float kSmallestSpan = 0.01f;
// "c11" to "c13": the noise's scroll rates at its three scales.
constexpr double kScrollRates[3] = {1.3, 2.1, 2.3};
const char* const kScrollNames[3] = {"c11", "c12", "c13"};

DS_ImageFileLink ModuleImage(int32_t id) { return DS_ImageFileLink(DS_FileLink3(id, L"common_res.dll")); }

// (R, G, B) / 255 of a COLORREF 0x00BBGGRR.
D3DXVECTOR3 UnitColour(unsigned long c)
{
    return D3DXVECTOR3((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f);
}

}  // namespace

LUMEN_REGISTER_OBJECT(DS_FireFX, L"DS_FireFX");

DS_FireFX::DS_FireFX()
    : DS_FX_Constructor(kDefaults),
      firstColour(kYellow),
      secondColour(kRed),
      patternImage(ModuleImage(kPatternResource)),
      noiseImage(ModuleImage(kNoiseResource))
{
    // Each preset is a stored integer times a scale, plus an optional offset: here 100 x 0.01 - 1
    // = 0.
    PresetScaled(density, 100, 0.01f, -1.0f);  // 0.0
    PresetScaled(brightness, 15, 0.02f);       // 0.3
    PresetScaled(textureSpan, 100, 0.01f);     // 1.0
}

DS_FireFX::DS_FireFX(const DS_FireFX& other) : DS_FX_Constructor(other) { CopyOwnFields(other); }

DS_FireFX& DS_FireFX::operator=(const DS_FireFX& other)
{
    if (this == &other) return *this;
    DS_FX_Constructor::operator=(other);
    CopyOwnFields(other);
    return *this;
}

// Serves both the copy constructor and the assignment, so a new field of this class has to be
// added here to survive either. The textures already obtained are carried over with the image
// links.
void DS_FireFX::CopyOwnFields(const DS_FireFX& other)
{
    firstColour.SetValue(other.firstColour.value, nullptr);
    secondColour.SetValue(other.secondColour.value, nullptr);
    fireSpare.SetValue(other.fireSpare.value, nullptr);
    patternImage = other.patternImage;
    noiseImage = other.noiseImage;
    density = other.density;
    brightness = other.brightness;
    textureSpan = other.textureSpan;
    patternTexture_ = other.patternTexture_;
    noiseTexture_ = other.noiseTexture_;
}

// [stored form] -----------------------------------------------------------------
void DS_FireFX::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FireFX");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, firstColour);
    WriteParam(archive, secondColour);
    WriteParam(archive, fireSpare);
    WriteImageLink(archive, patternImage);
    WriteImageLink(archive, noiseImage);
    WriteParam(archive, density);
    WriteParam(archive, brightness);
    WriteParam(archive, textureSpan);
    WriteFields(archive);
}

void DS_FireFX::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // As unsigned, a stored -1 becomes the largest number and is read like version 3.
    const uint32_t v = static_cast<uint32_t>(version);
    // An equality test, unlike the next one: version 2 alone has the quad ahead of the colours.
    if (v == kQuadInOwnPartVersion) quad.Read(archive);
    // For version 0 or 1 the fire's fields are skipped and keep the values they had, and reading
    // goes straight to the base part.
    if (v >= kOwnFieldsVersion) {
        ReadParamDirect(archive, firstColour);
        ReadParamDirect(archive, secondColour);
        ReadParamDirect(archive, fireSpare);
        patternImage.Read(archive);
        noiseImage.Read(archive);
        // In version 2 this value sits between the image links and the density; skipping it would
        // shift every later field.
        if (v == kQuadInOwnPartVersion) ReadParamDirect(archive, spareValue);
        ReadParamChanged(archive, density);
        ReadParamChanged(archive, brightness);
        ReadParamChanged(archive, textureSpan);
    }
    DS_FX_Constructor::ReadFields(archive);
}

// [playback] --------------------------------------------------------------------
void DS_FireFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    DS_FX_Constructor::CreateDeviceResources(mask);
    // Without a resource manager the texture is set to null and the setup still goes on to build
    // the grid.
    patternTexture_.Share(g_docResManager ? g_docResManager->GetImageSet(patternImage).CurrentFrame() : nullptr);
    noiseTexture_.Share(g_docResManager ? g_docResManager->GetImageSet(noiseImage).CurrentFrame() : nullptr);
    // The buffers must exist before BuildGrid fills them.
    CreateGrid(kGridCells, kGridCells);
    BuildGrid();
}

float DS_FireFX::TextureSpan() const
{
    // The comparison is false for NaN as well, so that also ends up as the smallest span.
    const float span = textureSpan.Result();
    return span >= kSmallestSpan ? span : kSmallestSpan;
}

void DS_FireFX::BuildGrid()
{
    // A smaller span gives a larger coordinate range: span 0.5 makes u run from 0 to 2 across the
    // quad, while v stays between 0 and 1.
    const float right = 1.0f / TextureSpan();
    // Listed in the order of the quad's corners: 0 and 1 have u = 0, 2 and 3 have the right-hand
    // u.
    const float uv[4][2] = {{0, 0}, {0, 1}, {right, 0}, {right, 1}};
    DX_V::PT corners[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& p = quad.corners[i].value;
        corners[i] = {p.x, p.y, p.z, uv[i][0], uv[i][1]};
    }
    FillGrid(corners);
}

// If the grid could not be made, no composition is requested, since there is nothing to draw over
// the scene.
bool DS_FireFX::WantsComposition() const { return DS_FX_Constructor::WantsComposition() && Grid().vertexBuffer; }

void DS_FireFX::SetFireParams(const SimpleMesh& mesh)
{
    ID3DXEffect* effect = Effect();
    if (!effect || !g_currentView) return;
    const D3DXMATRIX viewProj = g_currentView->placement * g_currentView->projection;
    // Vectors multiply from the left, so the world transform comes first, then placement and
    // projection.
    const D3DXMATRIX worldViewProj = g_currentView->ComposeWorld(mesh.world) * viewProj;
    SetEffectFloats(effect, "WorldViewProj", worldViewProj, 16);
    SetEffectFloats(effect, "ViewProj", viewProj, 16);
    effect->SetTexture("Noise", noiseTexture_.Get());
    effect->SetTexture("Pattern", patternTexture_.Get());
    // At clock 1.5 the products are 1.95, 3.15 and 3.45, so the second components passed are 0.95,
    // 0.15 and 0.45.
    for (int i = 0; i < 3; ++i) {
        // The shader keeps only the fraction: the whole part is dropped here, in double,
        // before a float of a long night's scroll loses the fraction itself.
        const float scroll[2] = {0.0f, static_cast<float>(DropWholePart(kScrollRates[i] * Clock()))};
        SetEffectFloats(effect, kScrollNames[i], scroll, 2);
    }
}

void DS_FireFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    // The grid covers only the quad: the rest of a composition target holds the scene.
    if (WantsComposition()) context.CopySceneToTarget();
    SetFireParams(Grid());
    const ViewCamera* camera = g_currentView ? g_currentView->camera.get() : nullptr;
    // A missing view or camera counts as filling the whole target, which gives a background scale
    // of 1 on both axes.
    const bool wholeTarget = !camera || camera->placementMode == kPlacementWholeTarget;
    const float backgroundScale[2] = {wholeTarget ? 1.0f : camera->scaleX, wholeTarget ? 1.0f : camera->scaleY};
    SetEffectFloats(effect, "bg_scale_factor", backgroundScale, 2);
    // The second colour is passed as it is, the first as its difference from it. With the presets,
    // yellow (1, 1, 0) minus red (1, 0, 0) gives (0, 1, 0); components can be negative for other
    // pairs.
    const D3DXVECTOR3 edge = UnitColour(secondColour.value), core = UnitColour(firstColour.value) - edge;
    SetEffectFloats(effect, "ColorK1", edge, 3);
    SetEffectFloats(effect, "ColorK2", core, 3);
    effect->SetTexture("Mask", MaskTexture());
    effect->SetTexture("Background", context.GetSceneTexture());
    const float visibility = TimeLine().GetVisibility();
    SetEffectFloat(effect, "Brightness", brightness.Result() * visibility * TimeLine().GetVisibility());
    // The fade works on density + 1, so it ends at -1 whatever the setting. A density of 0 gives 0
    // at visibility 1, -0.5 at 0.5 and -1 at 0.
    SetEffectFloat(effect, "Density", (density.Result() + 1.0f) * visibility - 1.0f);
    effect->SetTechnique("Main");
    context.DrawMeshIndexedFX(Grid(), effect);
}

std::unique_ptr<DS_FX_Constructor> DS_FireFX::Clone() const { return std::make_unique<DS_FireFX>(*this); }
