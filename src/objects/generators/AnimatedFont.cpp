/*
 * Pairs a row of source positions with a row of image sets, writes one quad per pair, and draws
 * the quads singly because each samples its own texture. CreateDeviceResources fills the sets,
 * then writes the geometry and the scale matrix; from then on Update only steps frames and Render
 * binds whichever is current. Index i ties source, set and quad together, so reordering either
 * list without laying out the quads again would put images in the wrong places.
 */
#include "objects/generators/AnimatedFont.h"

#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <algorithm>

namespace {

constexpr int32_t kVersion = 1;
constexpr float kAnimationScale = 0.01f, kScaleScale = 0.01f;
// Least stored bytes of a character-map entry: the code, an empty path, the stamp.
constexpr uint32_t kStoredMapEntryBytes = 2 + 4 + 8;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_AnimatedFont, L"DS_AnimatedFont");

DS_AnimatedFont::DS_AnimatedFont()
{
    animationSpeed.SetScale(kAnimationScale, 0.0f);
    scale.SetScale(kScaleScale, 0.0f);
}

std::unique_ptr<DS_ParticleGenerator> DS_AnimatedFont::Clone() const
{
    return std::make_unique<DS_AnimatedFont>(*this);
}

// The smaller length keeps one index valid in both lists: 5 sources and 3 sets give 3.
size_t DS_AnimatedFont::GlyphCount() const { return std::min(sources.size(), glyphSets.size()); }

void DS_AnimatedFont::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    ID3DXEffect* effect = Effect();
    for (size_t i = 0; i < GlyphCount(); ++i) {
        IDirect3DTexture9* frame = glyphSets[i].CurrentFrame();
        if (!frame) continue;  // a glyph without a frame has nothing to show
        g_device->SetTexture(0, frame);
        if (effect) effect->SetTexture("Texture1", frame);
        object->DrawBatch(*context, 0, effect, static_cast<int32_t>(i), 1);
    }
}

void DS_AnimatedFont::PresetClocks(double shownSeconds)
{
    DS_StaticGenerator::PresetClocks(shownSeconds);
    animationSpeed.Preset(shownSeconds, shownSeconds);
}

// The base update is not called, so this step moves no sources, and the corners written at
// creation still hold.
void DS_AnimatedFont::Update(double objectTime, DS_ParticlesObj*)
{
    animationSpeed.Update(objectTime);
    // Every set reads the same clock, which must be advanced first; a speed of 50 scales to 0.5.
    for (ImageSet& set : glyphSets) set.StepForward(animationSpeed.AccumulatedTime());
}

void DS_AnimatedFont::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(1);
    glyphSets.clear();
    glyphSets.reserve(glyphImages.size());
    // Without a manager an empty set still takes the link's place, so later glyphs keep their
    // index.
    for (const DS_ImageFileLink& link : glyphImages)
        glyphSets.push_back(g_docResManager ? g_docResManager->GetModuleImageSet(link) : ImageSet());
    // The layout reads the sets' widths and heights, so it has to follow the loop that fills them.
    LayOutGlyphs(*object);
    ApplyScale(*object);
}

void DS_AnimatedFont::LayOutGlyphs(DS_ParticlesObj& object)
{
    // The cap is applied before the count is narrowed to 32 bits.
    const auto n = static_cast<int32_t>(std::min<size_t>(GlyphCount(), kMaxLiveElements));
    object.ReserveBatch(0, n);
    if (n == 0 || !object.LockBatch(0)) return;
    for (int32_t i = 0; i < n; ++i) {
        const D3DXVECTOR3& corner = sources[static_cast<size_t>(i)].position;
        const ImageSet& set = glyphSets[static_cast<size_t>(i)];
        ParticleQuad quad;
        BuildCornerQuad(quad, corner.x, corner.y, corner.z, static_cast<float>(set.width),
                        static_cast<float>(set.height));
        object.WriteQuad(quad, 0, i);
    }
    object.UnlockBatch(0);
}

void DS_AnimatedFont::ApplyScale(DS_ParticlesObj& object)
{
    const D3DXVECTOR3& p = position.value;
    const float s = scale.Result();
    D3DXMATRIX toOrigin, scaling, back, m;
    D3DXMatrixTranslation(&toOrigin, -p.x, -p.y, -p.z);
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixTranslation(&back, p.x, p.y, p.z);
    // D3DX applies the left factor first. With p.x = 200 and s = 0.5, a vertex at x = 300 goes to
    // 100, then 50, then 250, while p itself stays put.
    D3DXMatrixMultiply(&m, &toOrigin, &scaling);
    D3DXMatrixMultiply(&m, &m, &back);
    object.SetBatchWorld(0, m);
}

void DS_AnimatedFont::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_AnimatedFont");
    archive.WriteInt(kVersion);
    WriteParam(archive, text);
    WriteParam(archive, animationSpeed);
    WriteParam(archive, scale);
    for (const auto& setting : unused) WriteParam(archive, setting);
    WriteParam(archive, unusedInt);
    archive.WriteInt(static_cast<int32_t>(characterMap.size()));
    for (const auto& [code, key] : characterMap) {
        archive.WriteShort(code);
        archive.WriteString(key.path);
        archive.WriteInt64(key.stamp);
    }
    WriteImageLinkVector(archive, glyphImages);
    WriteFields(archive);
}

void DS_AnimatedFont::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, text);
    ReadParamChanged(archive, animationSpeed);
    ReadParamChanged(archive, scale);
    for (auto& setting : unused) ReadParamDirect(archive, setting);
    ReadParamDirect(archive, unusedInt);
    const int32_t entries = archive.ReadCount(kStoredMapEntryBytes);
    for (int32_t i = 0; i < entries; ++i) {
        int16_t code = 0;
        FileLinkKey key;
        archive.ReadShort(code);
        archive.ReadString(key.path);
        archive.ReadInt64(key.stamp);
        // The test comes before the store, so an entry cut short never enters the map. A repeated
        // code replaces the earlier entry.
        if (archive.Exhausted()) break;
        characterMap[code] = key;
    }
    ReadImageLinkVector(archive, glyphImages);
    DS_StaticGenerator::ReadFields(archive);
}
