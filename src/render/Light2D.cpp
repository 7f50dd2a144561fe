/*
 * Draws a slide's picture and the scene objects over it with Direct3D 9, and stores the light's
 * image link and camera. RenderPicture draws the picture, RenderObjects draws the objects on top,
 * and RenderPost adds the borders. During a composition, an object that needs a background
 * receives the scene so far as a texture. The mesh draws limit their counts to what the buffers
 * hold, set transforms through g_currentView, then set state and draw on g_device. The layout
 * depends on image size, viewport and placement mode, so code that changes one of them runs
 * LayoutPicture again.
 */
#include "render/Light2D.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/SceneObject.h"
#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "render/Transforms.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <algorithm>

namespace {

// Stored defaults.
constexpr int32_t kDefaultPictureId = 5;
// ReadFields expects the image link above version 1 and the camera above version 2, so WriteBase
// has to store both under this number.
constexpr int32_t kLightVersion = 3;
constexpr int32_t kDefaultPlacement = 1;  // Fit
// Shows only where nothing is drawn.
constexpr D3DCOLOR kPictureClearColour = 0xFFF00FFF;
// The depth at which an object's zoom is 1: a depth of 200 gives 100 / 200 = 0.5, and 50 gives 2.
constexpr float kDepthUnit = 100.0f;

// Falls back to the identity so that a ViewScopeGuard can be built while there is no view; its
// destructor writes the value back only when there is one.
D3DXMATRIX CurrentParallax()
{
    D3DXMATRIX parallax;
    if (g_currentView) parallax = g_currentView->parallax;
    else D3DXMatrixIdentity(&parallax);
    return parallax;
}

}  // namespace

// Sizes and modes saved by PushTargetSize, innermost last. The stack is global, not kept per
// light, so a push and its pop have to be made on the same light.
std::vector<TargetSize> g_targetSizeStack;

// [picture quad] -------------------------------------------------------------
void PictureQuad::CreateBuffer(IDirect3DDevice9* device)
{
    AttachQuadBufferPT(device, *this);
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    ScopedVertexLock lock(vertexBuffer.Get(), &lockedVertices);
    if (DX_V::PT* v = lock.Records<DX_V::PT>(4)) {
        // Strip order: the texture's bottom left, top left, bottom right, top right. Positions are
        // in picture pixels, so an 800 by 600 image spans 0 to 800 and 0 to 600, while texture
        // coordinates stay within 0 to 1.
        v[0] = {0, h, 0, 0, 1};
        v[1] = {0, 0, 0, 0, 0};
        v[2] = {w, h, 0, 1, 1};
        v[3] = {w, 0, 0, 1, 0};
    }
}

void PictureQuad::LoadImage(const DS_ImageFileLink& link)
{
    image = g_docResManager ? g_docResManager->GetImageSet(link).GetFirstFrame() : ImageTexture{};
    texture = image.texture;
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    // x, y and z of the four corners in the same order as in CreateBuffer, so the texture
    // coordinates written there still belong to the right corners.
    const float positions[12] = {0, h, 0, 0, 0, 0, w, h, 0, w, 0, 0};
    WriteQuadPositions(*this, positions);
}

// [light] --------------------------------------------------------------------
DS_2D_Light::DS_2D_Light() : imageLink(DS_FileLink3(kDefaultPictureId, L"common_res.dll"))
{
    // The three modes start equal, so ending a composition before the user has chosen anything
    // returns to the default.
    placementMode_ = savedMode_ = userPlacement_ = kDefaultPlacement;
    bindings_.SetTarget<DS_2D_Light>(this, false);
    bindings_.Bind(imageLink, &DS_2D_Light::ReloadImage);
}

DS_2D_Light::~DS_2D_Light() = default;

void DS_2D_Light::Write(DS_IOF_Virtual& archive) const { WriteBase(archive); }

// Fields go out in the order ReadFields takes them, link before camera. A new field belongs at the
// end under a higher version, or existing data would be read out of step.
void DS_2D_Light::WriteBase(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_2D_Light");
    archive.WriteInt(kLightVersion);
    WriteImageLink(archive, imageLink);
    camera.Write(archive);
}

void DS_2D_Light::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // As an unsigned number a negative version counts as a very new one: -1 becomes 4294967295,
    // passes both tests, and all fields are read.
    const uint32_t v = static_cast<uint32_t>(version);
    if (v > 1) imageLink.Read(archive);
    if (v > 2) {
        const int32_t cameraVersion = ReadClassHeader(archive);
        // Reading goes into a fresh camera, so the light's own is touched only by the assignment,
        // after Read has returned.
        DSM_Camera stored;
        stored.Read(archive, cameraVersion);
        camera = stored;
    }
}

void DS_2D_Light::ReadBase(DS_IOF_Virtual& archive) { ReadFields(archive, ReadClassHeader(archive)); }

// [target sizes] ---------------------------------------------------------------
void DS_2D_Light::LayoutPicture(int32_t placementMode, bool targetFlag)
{
    camera.Layout(GetImageWidth(), GetImageHeight(), viewportWidth_, viewportHeight_, placementMode, targetFlag);
}

// Points the layout at an off-screen pair until PopTargetSize. From a 1024 by 768 viewport, a 512
// by 512 pair saves {1024, 768, mode} and lays out at 512 by 512. Only the layout changes here;
// binding the pair as the device's render target is a separate step.
void DS_2D_Light::PushTargetSize(const RenderTargetPair& pair, int32_t placementMode)
{
    savedMode_ = DrawPlacementMode();
    g_targetSizeStack.push_back({viewportWidth_, viewportHeight_, savedMode_});
    toTarget_ = true;
    viewportWidth_ = static_cast<int32_t>(pair.Width());
    viewportHeight_ = static_cast<int32_t>(pair.Height());
    LayoutPicture(placementMode, true);
}

void DS_2D_Light::PopTargetSize()
{
    if (g_targetSizeStack.empty()) return;
    viewportWidth_ = g_targetSizeStack.back().width;
    viewportHeight_ = g_targetSizeStack.back().height;
    savedMode_ = g_targetSizeStack.back().placementMode;
    g_targetSizeStack.pop_back();
    // After nested pushes this stays true until the outermost one is popped, which keeps
    // SetBaseViewportSize from replacing the target's size.
    toTarget_ = !g_targetSizeStack.empty();
    LayoutPicture(savedMode_, false);
}

// [draws] --------------------------------------------------------------------
bool DS_2D_Light::SetViewTransforms(const D3DXMATRIX* world)
{
    // This is also the null check for the draws that call it: once it has returned true they use
    // g_device and g_currentView without testing them again.
    if (!g_device || !g_currentView) return false;
    g_device->SetVertexShader(nullptr);
    g_device->SetPixelShader(nullptr);
    if (!SetTransform(D3DTS_VIEW, g_currentView->placement) ||
        !SetTransform(D3DTS_PROJECTION, g_currentView->projection))
        return false;
    // With a null world the matrix on the device stays. DrawMeshNodes and DrawNodeArray then set
    // one per node, while DrawTexturedMesh draws with the one already there.
    return !world || SetTransform(D3DTS_WORLD, g_currentView->ComposeWorld(*world));
}

bool DS_2D_Light::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix)
{
    return SetFiniteTransform(g_device, state, matrix);
}

// Calls `draw` once for each pass that begins. Streams, indices and transforms are set before this
// call, so `draw` only has to issue the primitives.
template <class Draw>
void DS_2D_Light::RunPasses(ID3DXEffect* effect, Draw draw)
{
    UINT passes = 0;
    // Flags of 0 make D3DX save the device state the effect changes and put it back in End, so End
    // must follow each successful Begin.
    if (!effect || FAILED(effect->Begin(&passes, 0))) return;
    for (UINT pass = 0; pass < passes; ++pass) {
        // EndPass pairs only with a BeginPass that succeeded, so a failed pass skips both the draw
        // and EndPass.
        if (FAILED(effect->BeginPass(pass))) continue;
        draw();
        effect->EndPass();
    }
    effect->End();
}

namespace {

// Triangles the index buffer of `mesh` can serve, whatever the mesh claims.
uint32_t DrawableTriangles(const IndexedMesh& mesh)
{
    if (!mesh.vertexBuffer || !mesh.indexBuffer) return 0;
    D3DINDEXBUFFER_DESC desc{};
    if (FAILED(mesh.indexBuffer->GetDesc(&desc))) return 0;
    // Indices are 16-bit, three to a triangle: a buffer of 1200 bytes holds 600 indices, so a mesh
    // that claims 500 triangles is cut to 200.
    return std::min<uint32_t>(mesh.triangleCount, desc.Size / sizeof(uint16_t) / 3);
}

// Primitives of `type` that `vertices` vertices make.
uint32_t PrimitivesOfVertices(D3DPRIMITIVETYPE type, uint32_t vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: return vertices;
    case D3DPT_LINELIST: return vertices / 2;
    case D3DPT_LINESTRIP: return vertices > 0 ? vertices - 1 : 0;
    case D3DPT_TRIANGLELIST: return vertices / 3;
    case D3DPT_TRIANGLESTRIP:
    // The first triangle takes three vertices and each further vertex adds one, so 4 vertices make
    // 2. The test keeps 0 or 1 from wrapping round to a huge unsigned count.
    case D3DPT_TRIANGLEFAN: return vertices > 1 ? vertices - 2 : 0;
    default: return 0;
    }
}

// Primitives the vertex buffer of `mesh`, read as V records, can serve, whatever the
// mesh claims.
template <class V>
uint32_t DrawablePrimitives(const SimpleMesh& mesh)
{
    if (!mesh.vertexBuffer) return 0;
    D3DVERTEXBUFFER_DESC desc{};
    if (FAILED(mesh.vertexBuffer->GetDesc(&desc))) return 0;
    // V has to be the record type the stream is then set with, because the vertex count comes from
    // its size. 100 bytes of 20-byte records are 5 vertices, or 3 triangles as a strip.
    return std::min<uint32_t>(mesh.primitiveCount, PrimitivesOfVertices(mesh.primitiveType, desc.Size / sizeof(V)));
}

}  // namespace

void DS_2D_Light::DrawMeshIndexedFX(const IndexedMesh& mesh, ID3DXEffect* effect)
{
    const uint32_t triangles = DrawableTriangles(mesh);
    // SetViewTransforms comes last because it changes the device; a mesh that cannot be drawn
    // leaves the state untouched.
    if (!effect || triangles == 0 || !SetViewTransforms(&mesh.world)) return;
    g_device->SetIndices(mesh.indexBuffer.Get());
    SetStreamPT(g_device, mesh);
    RunPasses(effect, [&] {
        g_device->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, triangles);
    });
}

void DS_2D_Light::DrawMeshFX(const SimpleMesh& mesh, ID3DXEffect* effect)
{
    // The count is taken for the same PT records that SetStreamPT binds below; the two must change
    // together.
    const uint32_t primitives = DrawablePrimitives<DX_V::PT>(mesh);
    if (!effect || primitives == 0 || !SetViewTransforms(&mesh.world)) return;
    SetStreamPT(g_device, mesh);
    RunPasses(effect, [&] { g_device->DrawPrimitive(mesh.primitiveType, 0, primitives); });
}

void DS_2D_Light::DrawSpriteRange(const DX_V::PCT* vertices, uint32_t quads, const D3DXMATRIX& world,
                                  ID3DXEffect* effect)
{
    // Sprites change every frame: drawn from memory, they never lock a buffer the device
    // may still be drawing from, which would wait for the frame so far to finish (under
    // software rendering, a flush of everything drawn before it).
    quads = std::min(quads, kMaxQuadsPerBuffer);
    if (!g_device || !vertices || quads == 0 || !SetViewTransforms(&world)) return;
    g_device->SetVertexShader(nullptr);
    g_device->SetFVF(DX_V::PCT::kFVF);
    const auto draw = [&] {
        // Each quad takes four vertices and two triangles, so 10 quads pass 40 vertices and 20
        // triangles. Direct3D clears stream 0 and the index buffer binding after this call, so the
        // next buffered draw has to set both again.
        g_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, quads * 4, quads * 2, QuadListIndices(),
                                         D3DFMT_INDEX16, vertices, sizeof(DX_V::PCT));
    };
    if (effect) {
        RunPasses(effect, draw);
        return;
    }
    // No texture is bound on this path: stage 0 samples whatever the caller has set there.
    ApplyFixedFunctionLook(g_device, kModulatedSpriteLook);
    draw();
}

// Follows the same path as DrawMeshIndexedFX, but with PCT records in the stream.
void DS_2D_Light::DrawSpritesFX(const IndexedMesh& sprites, ID3DXEffect* effect)
{
    const uint32_t triangles = DrawableTriangles(sprites);
    if (!effect || triangles == 0 || !SetViewTransforms(&sprites.world)) return;
    g_device->SetIndices(sprites.indexBuffer.Get());
    SetStreamPCT(g_device, sprites);
    RunPasses(effect, [&] {
        g_device->DrawIndexedPrimitive(sprites.primitiveType, 0, 0, sprites.vertexCount, 0, triangles);
    });
}

// Draws the whole array with `frame`, then again over it with `secondImage`; either may be null,
// and its pass is then skipped.
void DS_2D_Light::DrawSpriteArray(const SpriteArrayDraw& draw)
{
    if (!draw.sprites) return;
    const IndexedMesh& sprites = *draw.sprites;
    // A sprite is two triangles, so 9 drawable triangles allow 4 sprites and the odd one is
    // dropped.
    const uint32_t count = std::min(draw.count, DrawableTriangles(sprites) / 2);
    if (count == 0 || (!draw.frame && !draw.secondImage) || !SetViewTransforms(&sprites.world)) return;
    g_device->SetIndices(sprites.indexBuffer.Get());
    SetStreamPCT(g_device, sprites);
    const auto drawWith = [&](IDirect3DTexture9* texture, const FixedFunctionLook& look) {
        if (!texture) return;
        ApplyFixedFunctionLook(g_device, look);
        g_device->SetTexture(0, texture);
        g_device->DrawIndexedPrimitive(sprites.primitiveType, 0, 0, sprites.vertexCount, 0, count * 2);
    };
    FixedFunctionLook look = kModulatedSpriteLook;
    // With a second image, the first is alpha blended whatever the mode, and mode 1 makes only the
    // second additive. A frame on its own is alpha blended in mode 0 and additive in every other
    // mode.
    const bool alphaBlended = draw.secondImage || draw.blendMode == 0;
    look.destinationBlend = alphaBlended ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE;
    drawWith(draw.frame, look);
    // The second image shows its own colour without the vertex colour; its alpha is still
    // multiplied by the vertex alpha.
    look.colourOp = D3DTOP_SELECTARG1;
    if (draw.blendMode == 1) look.destinationBlend = D3DBLEND_ONE;
    drawWith(draw.secondImage, look);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // An additive pass leaves ONE here, so the factor set by RestoreDeviceResources is put back.
    g_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DS_2D_Light::DrawColourQuad(const SimpleMesh* quad)
{
    const uint32_t primitives = quad ? DrawablePrimitives<DX_V::RC>(*quad) : 0;
    // No transforms are set for this quad, so unlike the mesh draws it works without a current
    // view.
    if (primitives == 0 || !g_device) return;
    ApplyFixedFunctionLook(g_device, kVertexColourLook);
    SetStreamRC(g_device, *quad);
    g_device->DrawPrimitive(quad->primitiveType, 0, primitives);
    // The look reads the vertex colour as argument 1; later draws that set no arguments of their
    // own get the texture again.
    g_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void DS_2D_Light::DrawTexturedQuad(const TexturedQuad& quad)
{
    const uint32_t primitives = DrawablePrimitives<DX_V::RCT>(quad);
    if (!quad.texture || primitives == 0 || !g_device) return;
    ApplyFixedFunctionLook(g_device, kTextureFadedLook);
    g_device->SetTexture(0, quad.texture.Get());
    SetStreamRCT(g_device, quad);
    g_device->DrawPrimitive(quad.primitiveType, 0, primitives);
    // Takes the vertex alpha out of the stage again, so it does not fade a later draw that sets no
    // alpha operation.
    g_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void DS_2D_Light::DrawTexturedMesh(const TexturedMesh& mesh)
{
    const uint32_t triangles = DrawableTriangles(mesh);
    if (!mesh.texture || triangles == 0 || !SetViewTransforms(nullptr)) return;
    ApplyFixedFunctionLook(g_device, kTextureFactorAlphaLook);
    // The look multiplies alpha by this factor; with all bits set it is 1.0, and the texture's
    // alpha passes unchanged.
    g_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    g_device->SetTexture(0, mesh.texture.Get());
    g_device->SetIndices(mesh.indexBuffer.Get());
    SetStreamPT(g_device, mesh);
    g_device->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, triangles);
    g_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Draws one mesh at every node's place. Buffers, texture and look are set once, and only the world
// matrix and the culling side change between nodes.
void DS_2D_Light::DrawMeshNodes(const TexturedMesh& mesh, const std::vector<DS_Frame*>& nodes)
{
    const uint32_t triangles = DrawableTriangles(mesh);
    if (triangles == 0 || nodes.empty() || !SetViewTransforms(nullptr)) return;
    FixedFunctionLook look = mesh.texture ? kMeshPartLook : kUntexturedMeshLook;
    look.blend = mesh.drawFlag ? TRUE : FALSE;
    ApplyFixedFunctionLook(g_device, look);
    g_device->SetTexture(0, mesh.texture.Get());
    g_device->SetIndices(mesh.indexBuffer.Get());
    SetStreamPNT(g_device, mesh);
    const auto drawNodes = [&](bool opposite) {
        for (const DS_Frame* node : nodes) {
            if (!node || !SetTransform(D3DTS_WORLD, g_currentView->ComposeWorld(node->world))) continue;
            // A node with cullFlag 1 culls counter-clockwise faces in the first pass and clockwise
            // ones in the opposite pass; any other flag value gives the reverse.
            const bool cullCounterClockwise = (node->cullFlag == 1) != opposite;
            g_device->SetRenderState(D3DRS_CULLMODE, cullCounterClockwise ? D3DCULL_CCW : D3DCULL_CW);
            g_device->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, triangles);
        }
    };
    drawNodes(false);
    // A blended mesh shows its far side through the near one, so the other faces are drawn too,
    // after the first pass has gone through all nodes.
    if (mesh.drawFlag) drawNodes(true);
    g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_2D_Light::DrawNodeArray(const TexturedMesh& geometry)
{
    const uint32_t triangles = DrawableTriangles(geometry);
    if (!geometry.texture || triangles == 0 || geometry.children.empty() || !SetViewTransforms(nullptr)) return;
    ApplyFixedFunctionLook(g_device, kBlendedTextureLook);
    g_device->SetTexture(0, geometry.texture.Get());
    g_device->SetIndices(geometry.indexBuffer.Get());
    SetStreamPNT(g_device, geometry);
    // Every child counts toward the face limit, an empty one too.
    const uint64_t drawable = kMaxNodeArrayFaces / triangles;
    uint64_t drawn = 0;
    for (const DS_Frame* child : geometry.children) {
        // If the face limit were 1000, a geometry of 300 triangles would give drawable = 3, and
        // the fourth child would end the loop. The two culling passes of a child count once.
        if (drawn++ >= drawable) break;
        if (!child || !SetTransform(D3DTS_WORLD, g_currentView->ComposeWorld(child->world))) continue;
        // Both sides of a child are drawn before the next child, so blending between children
        // follows list order; DrawMeshNodes finishes one side of all its nodes first.
        for (const D3DCULL cull : {D3DCULL_CCW, D3DCULL_CW}) {
            g_device->SetRenderState(D3DRS_CULLMODE, cull);
            g_device->DrawIndexedPrimitive(geometry.primitiveType, 0, 0, geometry.vertexCount, 0, triangles);
        }
    }
    g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_2D_Light::DrawWholeTargetFX(ID3DXEffect* effect)
{
    if (!effect || !g_currentView) return;
    // On return the guard puts back the view's parallax and the world matrix, so the quad's own
    // transform does not outlast this draw.
    ViewScopeGuard view(*this);
    g_currentView->SetZoom(1.0f);
    DrawMeshFX(pictureQuad_, effect);
}

// [device resources] -----------------------------------------------------------
void DS_2D_Light::CreateDeviceResources()
{
    // The buffer is first filled from the image size known so far. LoadImage then loads the
    // picture and writes the corners again, and SetDefaultFrame needs the size it leaves, so these
    // steps keep their order.
    if (g_device) pictureQuad_.CreateBuffer(g_device);
    pictureQuad_.LoadImage(imageLink);
    camera.SetDefaultFrame(GetImageWidth(), GetImageHeight());
    if (g_currentView) {
        ImageSet* set = g_docResManager ? &g_docResManager->GetImageSet(imageLink) : nullptr;
        g_currentView->TextureBorders(set ? set->CurrentFrame() : nullptr);
    }
}

void DS_2D_Light::RestoreDeviceResources()
{
    // Direct3D 9 returns device states to their defaults on Reset, so this baseline has to be set
    // again after one.
    if (!g_device) return;
    g_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // ApplyFixedFunctionLook touches neither depth writes nor the samplers, so its draws rely on
    // the values given here.
    g_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    g_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Mirroring makes a coordinate of 1.25 read at 0.75, so sampling just past an edge continues
    // the picture instead of jumping to its far side.
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    g_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    g_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    g_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const D3DSURFACE_DESC back = GetBackBufferDesc(g_device);
    composition_.Create(g_device, back.Width, back.Height);
}

void DS_2D_Light::ReleaseDeviceResources()
{
    // Effects that drew with the scene still hold its textures: let go of them there
    // too, so the targets go now (a slide's end, a device reset), not at the next draw.
    if (g_docResManager) {
        // The pointers are collected and handed over before composition_.Release, while they still
        // name live textures.
        IDirect3DBaseTexture9* const textures[] = {composition_.Texture(0), composition_.Texture(1)};
        g_docResManager->ForgetTextures(textures);
    }
    composition_.Release();
    // This may share one of the composition's textures, and a single reference left on a
    // default-pool texture makes the device's Reset fail.
    sceneTexture_.Reset();
    composing_ = false;
}

// [frame] --------------------------------------------------------------------
void DS_2D_Light::RenderPicture(bool keepTarget)
{
    if (!g_currentView) return;
    g_currentView->SetZoom(1.0f);
    if (!SetViewTransforms(&pictureQuad_.world)) return;
    // With keepTarget, what is already in the target stays visible around the picture. The device
    // needs no test, as SetViewTransforms has just succeeded.
    if (!keepTarget) g_device->Clear(0, nullptr, D3DCLEAR_TARGET, kPictureClearColour, 1.0f, 0);
    DrawPictureQuad(pictureQuad_.texture.Get());
}

void DS_2D_Light::DrawPictureQuad(IDirect3DTexture9* texture)
{
    // A missing picture draws nothing: the stage would show the vertex colour instead.
    if (!texture || !pictureQuad_.vertexBuffer) return;
    ApplyFixedFunctionLook(g_device, kOpaqueTextureLook);
    g_device->SetTexture(0, texture);
    SetStreamPT(g_device, pictureQuad_);
    g_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DS_2D_Light::CopySceneToTarget()
{
    // sceneComposed_ is set while RenderObjects hands an object a composed scene; otherwise there
    // is nothing to copy and the target is left alone.
    if (!sceneComposed_ || !sceneTexture_ || !g_currentView) return;
    ViewScopeGuard view(*this);
    g_currentView->SetZoom(1.0f);
    if (SetViewTransforms(&pictureQuad_.world)) DrawPictureQuad(sceneTexture_.Get());
}

void DS_2D_Light::RenderPost(bool keepTarget)
{
    if (keepTarget || !g_currentView) return;
    // This path does not go through SetViewTransforms, so shaders left by the last object are
    // cleared here.
    if (g_device) {
        g_device->SetVertexShader(nullptr);
        g_device->SetPixelShader(nullptr);
    }
    g_currentView->DrawBorders();
}

void DS_2D_Light::Update(double slideTime) { camera.Update(slideTime); }

void DS_2D_Light::PresetClocks(double shownSeconds, double showTime) { camera.speed.Preset(shownSeconds, showTime); }

void DS_2D_Light::SetBaseViewportSize(int32_t width, int32_t height)
{
    // While a target is pushed the new size is ignored, and the later pop returns to the size
    // saved on the stack.
    if (!toTarget_) {
        viewportWidth_ = width;
        viewportHeight_ = height;
    }
    // A slide start lays out with the user's choice; a pushed target keeps its own mode.
    LayoutPicture(toTarget_ ? DrawPlacementMode() : userPlacement_, toTarget_);
    ScreenQuad fit;
    InitScreenQuad(fit);
    FitQuadLetterbox(fit, GetImageWidth(), GetImageHeight(), viewportWidth_, viewportHeight_);
    // The fit is worked out in viewport units first and scaled to the back buffer second;
    // publishing comes last so that it passes on the final rectangle.
    if (g_device) ScaleQuadToBackBuffer(g_device, fit, viewportWidth_, viewportHeight_);
    PublishPicturePlacement(GetImageHeight(), fit, viewportWidth_, viewportHeight_, GetImageWidth());
}

void DS_2D_Light::SetViewportSize(int32_t width, int32_t height) { SetBaseViewportSize(width, height); }

void DS_2D_Light::SetPlacementMode(int32_t mode)
{
    // userPlacement_ is the lasting choice, and placementMode_ is what EndComposition lays out
    // with; setting both keeps a composition from bringing back an earlier mode.
    placementMode_ = userPlacement_ = mode;
    LayoutPicture(mode, false);
    // The size is unchanged; the call is made to publish the picture's placement again.
    SetBaseViewportSize(viewportWidth_, viewportHeight_);
}

bool DS_2D_Light::IsCameraMotionOn() const { return camera.motion.value == 1; }

bool DS_2D_Light::AddScreenRegions(std::vector<ScreenRegion>&, const ScreenRegion*) { return false; }

// [composition] ----------------------------------------------------------------
int32_t DS_2D_Light::DrawPlacementMode() const
{
    // The mode in force belongs to the view's camera and can differ from the user's choice, for
    // example while a target is pushed.
    return g_currentView ? g_currentView->camera->placementMode : userPlacement_;
}

bool DS_2D_Light::BeginComposition()
{
    // The end of the composition lays the picture out again with the user's choice.
    placementMode_ = userPlacement_;
    if (!g_device || !composition_.Begin(g_device)) return false;
    // Set only once Begin has succeeded, because GetCompositionTexture and EndComposition take it
    // as proof that there are targets to swap or end.
    composing_ = true;
    LayoutPicture(kPlacementWholeTarget, false);
    return true;
}

IDirect3DTexture9* DS_2D_Light::GetCompositionTexture()
{
    if (!composing_ || !g_device) return nullptr;
    // The scene so far comes back as a texture while drawing goes on in the other target, since a
    // texture cannot be sampled while it is being rendered to.
    return composition_.Swap(g_device);
}

RenderTargetPair& DS_2D_Light::EndComposition(bool clear)
{
    if (!composing_) return composition_;
    // Cleared at once, so a second call returns the pair without another layout or clear.
    composing_ = false;
    LayoutPicture(placementMode_, false);
    if (g_device) {
        composition_.End(g_device);
        // The clear follows End, so that it does not wipe the composed texture the caller is about
        // to read.
        if (clear) g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    return composition_;
}

void DS_2D_Light::RenderObjects(const std::vector<RefPtr<DS_ABObj>>& objects, int compositions)
{
    sceneTexture_.Share(pictureQuad_.texture.Get());
    // Runs from the back of the list to the front: the last object is drawn first and the first
    // one ends up on top.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        DS_ABObj* object = it->Get();
        if (!object) continue;
        sceneComposed_ = false;
        // This comes before the Enabled test, so a disabled object that reports a need for the
        // background uses up one of `compositions` too, and the caller's count has to include it.
        if (object->NeedsBackground()) {
            // Everything drawn so far becomes the object's "Background". Without an
            // active composition there is nothing to hand on but the picture.
            --compositions;
            if (composing_) {
                // With compositions = 2, the first such object leaves 1 and gets a swapped
                // texture. The second leaves 0 and ends the composition, so it and the objects
                // after it draw to the final target.
                sceneTexture_.Share(compositions > 0 ? GetCompositionTexture() : EndComposition(false).Current());
                sceneComposed_ = static_cast<bool>(sceneTexture_);
            }
        }
        if (object->Enabled() && g_currentView) {
            // The value is the divisor of the zoom on the next line, so it goes through SafeSide
            // first.
            const float depth = static_cast<float>(SafeSide(object->Constructor().depth.value));
            g_currentView->SetZoom(kDepthUnit / depth);
            object->Render(this);
        }
        // Lets go of the composed texture, so the next object sees the plain picture unless it
        // asks for a background itself.
        sceneTexture_.Share(pictureQuad_.texture.Get());
    }
    sceneComposed_ = false;
    // The post pass and the next picture see the picture's own parallax.
    if (g_currentView) g_currentView->SetZoom(1.0f);
}

bool DS_2D_Light::SetCameraMotion(bool on)
{
    // Read before the write, so that a caller can restore the earlier setting from the returned
    // value.
    const bool wasOn = camera.motion.value == 1;
    camera.motion.value = on ? 1 : 0;
    camera.ResetPath();
    LayoutPicture(userPlacement_, false);
    return wasOn;
}

bool DS_2D_Light::NeedsComposition() { return false; }

void DS_2D_Light::ReloadImage()
{
    pictureQuad_.LoadImage(imageLink);
    // A new picture may have other proportions, so the layout and the published placement are
    // worked out again at the same viewport size.
    SetViewportSize(viewportWidth_, viewportHeight_);
}

// [scope guards] -----------------------------------------------------------------
DS_2D_Light::ViewScopeGuard::ViewScopeGuard(DS_2D_Light& light)
    : light_(light),
      mode_(light.DrawPlacementMode()),
      viewportWidth_(light.viewportWidth_),
      viewportHeight_(light.viewportHeight_),
      toTarget_(light.toTarget_),
      parallax_(CurrentParallax())
{
    // If the matrix cannot be read, as on a pure device, hasWorld_ is false and the destructor
    // leaves the world transform alone.
    hasWorld_ = g_device && SUCCEEDED(g_device->GetTransform(D3DTS_WORLD, &world_));
}

DS_2D_Light::ViewScopeGuard::~ViewScopeGuard()
{
    // Compared before the members are put back, or the difference would be lost; the layout runs
    // again only if something moved. g_targetSizeStack is not restored here, so a push inside the
    // scope still needs its own pop.
    const bool moved = light_.DrawPlacementMode() != mode_ || light_.viewportWidth_ != viewportWidth_ ||
                       light_.viewportHeight_ != viewportHeight_ || light_.toTarget_ != toTarget_;
    light_.viewportWidth_ = viewportWidth_;
    light_.viewportHeight_ = viewportHeight_;
    light_.toTarget_ = toTarget_;
    if (moved) light_.LayoutPicture(mode_, toTarget_);
    // Written after the layout, so the saved parallax is the value that remains.
    if (g_currentView) g_currentView->parallax = parallax_;
    if (hasWorld_) light_.SetTransform(D3DTS_WORLD, world_);
}

DS_2D_Light::TargetScopeGuard::TargetScopeGuard(IDirect3DDevice9* device) : device_(device)
{
    // Saved on construction and restored by the destructor, so an early return in between still
    // puts the saved state back.
    saved_.Save(device);
}

DS_2D_Light::TargetScopeGuard::~TargetScopeGuard() { saved_.Restore(device_); }

// [reading] --------------------------------------------------------------------
LUMEN_REGISTER_LIGHT(DS_2D_Light, L"DS_2D_Light");

// The reader is found by the class name in the archive, so the name registered above and the one
// WriteBase stores have to stay equal.
std::unique_ptr<DS_2D_Light> ReadLightByName(DS_IOF_Virtual& archive)
{
    return ReadByName(GetLightReaders(), archive);
}
