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
// - a draw whose texture is missing is skipped unless the caller asks for the
//   untextured look; a draw with no buffer or no primitives is skipped;
// - primitive counts are clamped to what the buffers hold;
// - effects run with Begin(flags 0), so their passes restore the device at End.
//
// Index: [picture quad] [target sizes] [light]
#pragma once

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
struct ScreenRegion;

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
    // (nothing is drawn).
    virtual void DrawMeshIndexedFX(const IndexedMesh& mesh, ID3DXEffect* effect);
    virtual void DrawMeshFX(const SimpleMesh& mesh, ID3DXEffect* effect);
    // Sprites first .. first + count - 1 of a sprite batch (6 indices per sprite); with
    // no effect, alpha-blended fixed-function drawing with the caller's texture.
    virtual void DrawSpriteRange(const IndexedMesh& sprites, ID3DXEffect* effect, uint32_t first, uint32_t count);
    virtual void DrawSpritesFX(const IndexedMesh& sprites, ID3DXEffect* effect);

    // What effects sample as "Background": the picture, or while composing everything drawn so far.
    IDirect3DTexture9* GetSceneTexture() const { return sceneTexture_.Get(); }
    const SimpleMesh& GetScreenQuad() const { return pictureQuad_; }
    uint32_t GetImageWidth() const { return pictureQuad_.image.width; }
    uint32_t GetImageHeight() const { return pictureQuad_.image.height; }

    // Once per slide when the scene loads: picture quad, picture, default camera frame,
    // the view's border bands.
    virtual void CreateDeviceResources();
    // At every start of the slide: states, the manager's reset step, composition pair.
    virtual void RestoreDeviceResources();
    // Before a device reset: the default-pool objects (composition pair, scene texture).
    virtual void ReleaseDeviceResources();
    // The post pass: the border bands (unless `keepTarget`).
    virtual void RenderPost(bool keepTarget);
    virtual void RenderPicture(bool keepTarget);
    // Slide time in seconds: the camera moves.
    virtual void Update(double slideTime);
    virtual void SetViewportSize(int32_t width, int32_t height);
    virtual void SetPlacementMode(int32_t mode);
    virtual bool IsCameraMotionOn() const;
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

    bool IsComposing() const { return composing_; }
    bool IsRenderingToTarget() const { return toTarget_; }
    int32_t ViewportWidth() const { return viewportWidth_; }
    int32_t ViewportHeight() const { return viewportHeight_; }
    int32_t PlacementMode() const { return placementMode_; }
    RenderTargetPair& Composition() { return composition_; }
    PictureQuad& Picture() { return pictureQuad_; }

    DS_ImageFileLink imageLink;
    DSM_Camera camera;

protected:
    // VIEW and PROJECTION from the current view; WORLD := the view's composition of
    // `world` unless null. Shaders NULL. False (nothing set) without a device or view.
    bool SetViewTransforms(const D3DXMATRIX* world);
    // The camera lays the picture out in the current viewport.
    void LayoutPicture(int32_t placementMode, bool targetFlag);
    // SetViewportSize of this class, whatever a derived light overrides.
    void SetBaseViewportSize(int32_t width, int32_t height);

private:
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
    bool toTarget_ = false;
    bool composing_ = false;
};

// Reads a class name and a version and the light the registry's reader creates; null
// for a cut or unknown name (an unknown name while data remains refuses the document).
std::unique_ptr<DS_2D_Light> ReadLightByName(DS_IOF_Virtual& archive);
