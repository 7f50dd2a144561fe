// DS_2D_Light: a slide's picture layer, and the render context every scene object of
// the slide draws through.
//
// As a picture layer it draws the slide's picture through its DSM_Camera and the render
// unit's View2D. As the render context it sets the transforms (the view's placement and
// projection, the world matrix composed with the camera offset and the object's
// parallax), the render and stage states, binds streams and runs effect passes. It also
// runs the slide's off-screen composition: when objects need the picture behind them,
// picture and objects are drawn into a RenderTargetPair and each such object receives
// everything drawn so far as the scene texture ("Background").
//
// The picture lights derive from it and override some operations. Stored in documents
// under "DS_2D_Light" and read through the light registry.
//
// Drawing rules kept by every draw operation here:
// - the vertex and pixel shaders are set to NULL before each effect Begin and each
//   fixed-function draw (a pass without a shader state keeps whatever was bound);
// - every fixed-function draw sets the states it relies on where it draws
//   (FixedFunction.h): blending, stage-0 combiners, texture coordinates, culling;
// - every matrix reaches the device through SetTransform, which refuses non-finite
//   ones (the draw is then skipped);
// - a draw whose texture is missing is skipped unless the caller asks for the
//   untextured look; a draw with no buffer or no primitives is skipped;
// - primitive counts are clamped to what the buffers hold;
// - effects run with Begin(flags 0), so their passes restore the device at End.
//
// Placement: the user's choice (SetPlacementMode, from the settings) is kept apart
// from the mode the view was last laid out in (DrawPlacementMode), which composition,
// target sizes and derived lights change for their own draws. Every slide start lays
// the picture out with the user's choice; ViewScopeGuard brings back the view a draw
// found.
//
// Index: [picture quad] [target sizes] [light] [scope guards]
#pragma once

#include "common/ShowBudget.h"
#include "document/FileLink.h"
#include "document/RefPtr.h"
#include "params/ParamBinding.h"
#include "render/Camera.h"
#include "render/QuadHelpers.h"
#include "resources/ImageTexture.h"
#include "resources/RenderTargetPair.h"
#include "stream/IOF_Item.h"

#include <d3d9.h>
#include <d3dx9effect.h>

#include <cstdint>
#include <memory>
#include <vector>

class DS_ABObj;
class DS_Frame;
struct ScreenRegion;
class TexturedMesh;

// [picture quad] -------------------------------------------------------------
// The picture as a textured DX_V::PT quad in picture pixels: (0, h), (0, 0), (w, h),
// (w, 0), texture coordinates (0,1), (0,0), (1,1), (1,0).
class PictureQuad : public TexturedQuad {
public:
    // A fresh 4-vertex buffer (positions written when the picture is known).
    void CreateBuffer(IDirect3DDevice9* device);
    // The first frame of the link's image set becomes the picture and the drawn
    // texture; the positions follow its size. A missing picture: no texture, size 0.
    void LoadImage(const DS_ImageFileLink& link);

    int32_t reserved = 0;
    ImageTexture image;  // aspect 1 until loaded
};

// [target sizes] ---------------------------------------------------------------
struct TargetSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t placementMode = 1;  // the view's mode before the push
};
// The viewport sizes saved while objects render into targets of their own: pushed and
// popped at the front.
extern std::vector<TargetSize> g_targetSizeStack;

// [sprite arrays] --------------------------------------------------------------
// One fixed-function sprite-array draw: the sprites' quads (6 indices each), the
// current frame texture, the optional second image, the blend mode (0 alpha
// blending, else additive) and how many sprites to draw. Textures are not referenced.
struct SpriteArrayDraw {
    const IndexedMesh* sprites = nullptr;
    IDirect3DTexture9* frame = nullptr;
    IDirect3DTexture9* secondImage = nullptr;
    int32_t blendMode = 0;
    uint32_t count = 0;
};

// [light] --------------------------------------------------------------------
class DS_2D_Light : public DS_IOF_Item {
public:
    DS_2D_Light();
    DS_2D_Light(const DS_2D_Light&) = delete;
    DS_2D_Light& operator=(const DS_2D_Light&) = delete;
    ~DS_2D_Light() override;

    // "DS_2D_Light", version 3, the image link, the camera stored whole.
    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`: v > 1 the image link,
    // v > 2 the camera (with its own header).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // A derived light's base part: reads the class name and version itself, then ReadFields.
    void ReadBase(DS_IOF_Virtual& archive);
    // The base part with its header, as derived lights store it (the mirror of ReadBase).
    void WriteBase(DS_IOF_Virtual& archive) const;

    // Render targets of another size (glow and mask passes): the viewport follows the
    // pair's size and the camera lays the picture out in it with placement mode m.
    virtual void PushTargetSize(const RenderTargetPair& pair, int32_t placementMode);
    // Back to the saved viewport and placement mode; popping an empty stack does
    // nothing. Each entry keeps its own mode, so nested pushes unwind to the original.
    virtual void PopTargetSize();

    // Effect draws: one draw per pass between Begin(0) and End. The effect may be null
    // (nothing is drawn). Every draw here, and the quad draws below, serves at most the
    // primitives its buffers hold, whatever the mesh's counts claim.
    virtual void DrawMeshIndexedFX(const IndexedMesh& mesh, ID3DXEffect* effect);
    virtual void DrawMeshFX(const SimpleMesh& mesh, ID3DXEffect* effect);
    // `quads` sprites (4 vertices each, at most kMaxQuadsPerBuffer) drawn from memory
    // with the world matrix; with no effect, alpha-blended fixed-function drawing with
    // the caller's texture.
    virtual void DrawSpriteRange(const DX_V::PCT* vertices, uint32_t quads, const D3DXMATRIX& world,
                                 ID3DXEffect* effect);
    virtual void DrawSpritesFX(const IndexedMesh& sprites, ID3DXEffect* effect);
    // The first `count` sprites (clamped to the quads the buffers hold), texture times
    // vertex colour, blended: DESTBLEND INVSRCALPHA with a second image or blend mode
    // 0, else ONE. Then, with a second image, the same sprites again with its colour
    // and the texture-times-vertex alpha (additive for blend mode 1). Each of the two
    // draws is skipped when its texture is null. Leaves blending off.
    virtual void DrawSpriteArray(const SpriteArrayDraw& draw);

    // What effects sample as "Background": the picture, or while composing everything drawn so far.
    IDirect3DTexture9* GetSceneTexture() const { return sceneTexture_.Get(); }
    const SimpleMesh& GetScreenQuad() const { return pictureQuad_; }
    uint32_t GetImageWidth() const { return pictureQuad_.image.width; }
    uint32_t GetImageHeight() const { return pictureQuad_.image.height; }

    // Once per slide when the scene loads: picture quad, picture, default camera frame,
    // the view's border bands.
    virtual void CreateDeviceResources();
    // At every start of the slide: states and the composition pair (the manager's
    // targets are the host's to re-create, in its ready step after a reset).
    virtual void RestoreDeviceResources();
    // Before a device reset, and when the slide stops being shown: the default-pool
    // objects (composition pair, scene texture).
    virtual void ReleaseDeviceResources();
    // The post pass: the border bands (unless `keepTarget`).
    virtual void RenderPost(bool keepTarget);
    virtual void RenderPicture(bool keepTarget);
    // Slide time in seconds: the camera moves.
    virtual void Update(double slideTime);
    // At a slide start at slide-show time `showTime`: every clock the light advances
    // from the show time is set to what `shownSeconds` of showing would have
    // accumulated, last seen at showTime. Here the camera's clock (its path starts
    // afresh from there); lights with clocks of their own add theirs.
    virtual void PresetClocks(double shownSeconds, double showTime);
    virtual void SetViewportSize(int32_t width, int32_t height);
    virtual void SetPlacementMode(int32_t mode);
    virtual bool IsCameraMotionOn() const;
    // A textured indexed mesh (DX_V::PT), blended with the texture's alpha times the
    // texture factor (white), with the VIEW and PROJECTION of the view and whatever WORLD
    // is set (none is set here); stage 0's second arguments end as DIFFUSE. The mesh's
    // own first step before the draw is left out: TexturedMesh has no operation for it.
    // Missing buffers or texture: nothing is drawn.
    virtual void DrawTexturedMesh(const TexturedMesh& mesh);
    // A 3D object's mesh part (DX_V::PNT, unlit, no depth buffer), once per node with
    // WORLD := the view's composition of the node's world matrix; a node whose matrix is
    // not finite is skipped. Stage 0 is texture times vertex colour, or the vertex
    // colour alone (opaque white for these vertices) when the part has no texture.
    // Culling per node: CCW when its cullFlag is 1, else CW. A part with its drawFlag
    // set is translucent: blended, and every node drawn again with the opposite cull.
    // An opaque part draws unblended. Leaves CULLMODE NONE and blending off.
    virtual void DrawMeshNodes(const TexturedMesh& mesh, const std::vector<DS_Frame*>& nodes);
    // A 3D array's geometry: the mesh once per child frame of its frame, blended, the
    // texture's colour and alpha, both faces (CCW culled, then CW). Nothing without a
    // texture. Children past kMaxNodeArrayFaces triangles in all are not drawn, so a
    // heavy mesh times many items cannot stall a frame. Leaves CULLMODE NONE and
    // blending off.
    virtual void DrawNodeArray(const TexturedMesh& geometry);
    static constexpr uint64_t kMaxNodeArrayFaces = 262144;  // 4,096 items of 64 triangles
    // The slide show's fade overlay (DX_V::RC); null draws nothing.
    virtual void DrawColourQuad(const SimpleMesh* quad);
    // A pre-transformed textured quad (DX_V::RCT), alpha-blended.
    virtual void DrawTexturedQuad(const TexturedQuad& quad);
    // Draws the slide's first object list from the last object to the first; the
    // objects that need the background consume the composition steps (`compositions`).
    virtual void RenderObjects(const std::vector<RefPtr<DS_ABObj>>& objects, int compositions);
    virtual bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView);
    // Starts composing: false (and nothing changed) when the pair has no textures, and
    // the slide then draws straight to the back buffer.
    virtual bool BeginComposition();
    // A fresh cleared target; the texture drawn so far (null when not composing).
    virtual IDirect3DTexture9* GetCompositionTexture();
    // Back to the back buffer (cleared when asked); the pair's current texture holds the
    // result. Does nothing to the targets when no composition is active.
    virtual RenderTargetPair& EndComposition(bool clear);
    // Switches camera motion and resets the camera path; answers whether it was on.
    virtual bool SetCameraMotion(bool on);
    // True for lights whose post pass samples the composed slide.
    virtual bool NeedsComposition();
    // The image link changed: reload the picture and lay it out again.
    virtual void ReloadImage();

    // For an object that asked for the composed scene but draws only part of the target
    // (a grid, a quad, or nothing this frame): copies the scene it was handed over the
    // whole current target, opaque, through the picture quad with parallax identity (the
    // object's parallax is restored after). Nothing when the object was handed no
    // composed scene (no composition step, or composition off).
    void CopySceneToTarget();
    // An opaque pass over the whole target (an effect in its composing mode, a composite
    // of the scene): the picture quad through `effect` with parallax identity, so that a
    // panning camera leaves no edge of the target uncovered; the view comes back after.
    void DrawWholeTargetFX(ID3DXEffect* effect);
    // `matrix` into transform `state` of the device, unless it is not finite: then
    // nothing is set, the check reports it, and the answer is false (skip the draw).
    bool SetTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX& matrix);

    bool IsComposing() const { return composing_; }
    // True while the object being drawn was handed a composed scene by its step.
    bool HasComposedScene() const { return sceneComposed_; }
    // The user's placement (settings); the view's mode of the last layout.
    int32_t UserPlacementMode() const { return userPlacement_; }
    int32_t DrawPlacementMode() const;
    bool IsRenderingToTarget() const { return toTarget_; }
    int32_t ViewportWidth() const { return viewportWidth_; }
    int32_t ViewportHeight() const { return viewportHeight_; }
    int32_t PlacementMode() const { return placementMode_; }
    RenderTargetPair& Composition() { return composition_; }
    PictureQuad& Picture() { return pictureQuad_; }

    DS_ImageFileLink imageLink;
    DSM_Camera camera;
    // Not stored: the budget of the show this light plays in (its slide sets it before
    // creating the light's device resources); null outside a show.
    ShowBudget* budget = nullptr;

    class ViewScopeGuard;
    class TargetScopeGuard;

protected:
    // VIEW and PROJECTION from the current view; WORLD := the view's composition of
    // `world` unless null. Shaders NULL. False without a device or view, or when a
    // matrix is not finite.
    bool SetViewTransforms(const D3DXMATRIX* world);
    // What effects sample as "Background" from now on (a light's post pass hands its
    // pair's texture on); null drops it.
    void SetSceneTexture(IDirect3DTexture9* texture) { sceneTexture_.Share(texture); }
    // The stored viewport size alone: no layout, also while a target size is pushed.
    void SetStoredViewportSize(int32_t width, int32_t height)
    {
        viewportWidth_ = width;
        viewportHeight_ = height;
    }
    // The camera lays the picture out in the current viewport.
    void LayoutPicture(int32_t placementMode, bool targetFlag);
    // SetViewportSize of this class, whatever a derived light overrides.
    void SetBaseViewportSize(int32_t width, int32_t height);

private:
    // The picture quad with `texture`, opaque, through the transforms already set.
    void DrawPictureQuad(IDirect3DTexture9* texture);
    // Runs every pass of `effect` around `draw`.
    template <class Draw>
    void RunPasses(ID3DXEffect* effect, Draw draw);

    PictureQuad pictureQuad_;
    ComHolder<IDirect3DTexture9> sceneTexture_;
    int32_t placementMode_ = 1;
    int32_t savedMode_ = 1;
    RenderTargetPair composition_;
    ParamBindingList bindings_;
    int32_t viewportWidth_ = 0;
    int32_t viewportHeight_ = 0;
    int32_t userPlacement_ = 1;
    bool toTarget_ = false;
    bool composing_ = false;
    bool sceneComposed_ = false;
};

// [scope guards] ----------------------------------------------------------------
// Brings the shared view back on every exit path of a draw that changes it: the
// light's layout (the view's placement mode, the viewport and the target flag, laid out
// again only when one of them changed), the parallax, and the device's WORLD transform.
// While composing, the mode found is the whole-target mode, and that is what comes back.
class DS_2D_Light::ViewScopeGuard {
public:
    explicit ViewScopeGuard(DS_2D_Light& light);
    ~ViewScopeGuard();
    ViewScopeGuard(const ViewScopeGuard&) = delete;
    ViewScopeGuard& operator=(const ViewScopeGuard&) = delete;

private:
    DS_2D_Light& light_;
    int32_t mode_;
    int32_t viewportWidth_, viewportHeight_;
    bool toTarget_;
    D3DXMATRIX parallax_;
    D3DXMATRIX world_;
    bool hasWorld_ = false;
};

// Saves render target 0 and the depth surface and puts them back on every exit path,
// releasing its references; a surface that could not be saved (none, or no device) is
// never restored as null.
class DS_2D_Light::TargetScopeGuard {
public:
    explicit TargetScopeGuard(IDirect3DDevice9* device);
    ~TargetScopeGuard();
    TargetScopeGuard(const TargetScopeGuard&) = delete;
    TargetScopeGuard& operator=(const TargetScopeGuard&) = delete;

private:
    IDirect3DDevice9* device_;
    SavedRenderTargets saved_;
};

// Reads a class name and a version and the light the registry's reader creates; null
// for a cut or unknown name (an unknown name while data remains refuses the document).
std::unique_ptr<DS_2D_Light> ReadLightByName(DS_IOF_Virtual& archive);
