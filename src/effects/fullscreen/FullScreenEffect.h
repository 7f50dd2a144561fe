// DS_FX_Constructor: the document side of a full-screen pixel-shader effect, the base
// of every effect class. It holds the settings every effect shares (clock, mode, the
// compiled effect's link, the "Scale" setting, the effect's area, the mask key) and,
// in a run-time clone, the device resources: the effect shared through the resource
// manager, the mask texture and an optional grid. The run-time object is a DS_BrushObj.
//
// Drawing: a class sets its parameters on the effect immediately before its draw.
// Objects naming the same link share one ID3DXEffect, so a parameter or technique an
// object does not set keeps whatever was last set on it. Without an effect a class's
// Render returns at once; its clock still advances.
//
// Stored base part: "DS_FX_Constructor", int32 version 3, uint32 speed, int32 mode,
// mask key (GUID string, string name, bool flag), effect link (string path, int64
// stamp), uint32 scale (version >= 2), twelve floats of the quad and int32 spare value
// (version >= 3), then the DS_ABObj_Constructor part. A derived class stores its own
// header and fields before it.
#pragma once

#include "common/ComHolder.h"
#include "document/FileLink.h"
#include "document/SceneObject.h"
#include "effects/fullscreen/EffectGrid.h"
#include "params/MediaGeometry.h"
#include "params/ScaledParam.h"
#include "resources/TextureKey.h"

#include <d3d9.h>
#include <d3dx9effect.h>

#include <memory>
#include <vector>

class DS_2D_Light;

// A class default of a scaled setting: its scale and offset, then its value.
inline void PresetScaled(UINTSclaleTo<float>& param, unsigned int value, float scale, float offset = 0.0f)
{
    param.SetScale(scale, offset);
    param.SetValue(value, nullptr);
}

// (cos a, sin a, 0, 0) for `degrees` wrapped into [0, 360): (1, 0, 0, 0) turned about Z.
D3DXVECTOR4 UnitVectorAt(double degrees);

class DS_FX_Constructor : public DS_ABObj_Constructor {
public:
    // The class's defaults: its effect link, and the speed's value and scale.
    struct Defaults {
        int32_t effectResource = 0;  // resource id of "common_res.dll"; 0: no link
        unsigned int speedValue = 0;
        float speedScale = 1.0f;
    };

    explicit DS_FX_Constructor(const Defaults& defaults);
    // Every parameter with its derived result, the strings, the quad, the mask key, and
    // new references to the mask texture, the effect and the grid's buffers.
    DS_FX_Constructor(const DS_FX_Constructor& other);
    // The same copy onto an existing object (the lights that embed an effect).
    DS_FX_Constructor& operator=(const DS_FX_Constructor& other);
    ~DS_FX_Constructor() override;

    // Writers only: the mask resampled to 512 x 512 is kept by the current manager
    // under the mask key (so that the manager's body carries it), then the base part.
    void Write(DS_IOF_Virtual& archive) const override;
    // Appends the quad's rectangle {corner 0, corner 3 - corner 0} and answers false.
    bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView) override;
    // A DS_BrushObj around a clone.
    DS_ABObj* CreateObject() override;
    // Drops the mask texture; a fresh GUID, an empty name and flag 1.
    void ResetMaskKey() override;
    bool QueryClassFlag() const override { return false; }

    // The effect of the link from the current manager (null when it has none), then
    // the mask. Classes with a grid create and fill it here.
    virtual void CreateDeviceResources(IDirect3DTexture9* mask);
    // Fills the grid from the quad when the grid has a vertex buffer.
    virtual void BuildGrid();
    virtual ComHolder<IDirect3DTexture9>* GetMaskTexture() { return &maskTexture_; }
    // The clock: the speed's Update with the object time.
    virtual void Update(double seconds);
    // The speed clock as after `shownSeconds` of showing.
    void PresetClocks(double shownSeconds) override;
    // Sets the class's parameters and draws through the slide's render context.
    virtual void Render(DS_2D_Light& context) = 0;
    // Keeps its own reference to `mask` (null allowed).
    virtual void SetMaskTexture(IDirect3DTexture9* mask);
    virtual std::unique_ptr<DS_FX_Constructor> Clone() const = 0;

    // The base part with its header (see above).
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    // Shared render steps. "Scale" = (aspect / s, 1 / s, s / aspect, s), "Mask",
    // "Background" and the technique by WantsComposition; draws nothing.
    void SetCommonParams(DS_2D_Light& context);
    // The technique by WantsComposition, "Scale" = (aspect / s, 1 / s), "Mask",
    // "Background", and the context's full-screen quad, in either mode.
    void DrawFullScreen(DS_2D_Light& context);
    // Composing (WantsComposition): "MainFX" over the full-screen quad; otherwise "Main"
    // over the grid. Sets no parameter.
    void DrawByMode(DS_2D_Light& context);

    // The context's picture width / height, divided in double and stored as a float; a
    // missing picture (a side of 0) gives aspect 1.
    static float Aspect(const DS_2D_Light& context);
    // The scale result; a stored value of 0 would divide "Scale" by zero and counts as 1.
    float ScaleFactor() const;
    // This frame's draw reads the composed scene and can run: here a non-zero mode with
    // an effect. A class whose draw needs more (a frame, a texture, its grid) adds that
    // condition in its override. The one answer for the family: the brush object asks
    // the slide to compose only when it is true, and the shared steps take the composing
    // path ("MainFX", the whole target) only then, so a class that cannot compose draws
    // its plain path or nothing instead of erasing what lies below.
    virtual bool WantsComposition() const;
    // The effect's clock: the speed's accumulated time.
    double Clock() const { return speed.AccumulatedTime(); }
    ID3DXEffect* Effect() const { return effect_.Get(); }
    IDirect3DTexture9* MaskTexture() const { return maskTexture_.Get(); }
    const EffectGrid& Grid() const { return grid_; }

    MediaSpeedParam speed;
    MediaParamT<int> mode;
    DS_HLSLEffectFile effectLink;
    UINTSclaleTo<float> scale;
    MediaQuad quad;
    MediaParamTB<int> spareValue;
    TextureKey maskKey;

protected:
    // "mix_color" = (1, 1, 1, alpha): alpha is the visibility while the time line's
    // coupling is 1 (effects fade with it), else 1. Below 1 the effect is weighted.
    void SetMixColour();
    // The technique "MainFX" while WantsComposition, else "Main". Without a mask, the
    // same pixels a null mask gives without its read (a full-screen fetch): at full
    // strength the effect's opaque "Unmasked" in either mode, where it has one; else
    // its weighted twin of the mode's technique, "UnmaskedFX" or "UnmaskedBlend".
    void SelectModeTechnique();
    // A fresh grid of `across` x `down` cells on the manager's device.
    void CreateGrid(uint32_t across, uint32_t down);
    // The resources of a class with a 2 x 2 grid: the base operation, the grid, then
    // BuildGrid (the class's own, when it has one).
    void CreateWithSmallGrid(IDirect3DTexture9* mask);
    // Fills the grid's vertices by bilinear interpolation between `corners` (top-left,
    // bottom-left, top-right, bottom-right); nothing without a vertex buffer.
    void FillGrid(const DX_V::PT corners[4]);

private:
    void SetSceneParams(DS_2D_Light& context, size_t scaleCount);
    // The context's full-screen quad; while composing, opaque over the whole target
    // with parallax identity (a grid keeps the object's parallax).
    void DrawScreenQuad(DS_2D_Light& context);
    void CopyFrom(const DS_FX_Constructor& other);
    void KeepMaskForSave() const;

    ComHolder<IDirect3DTexture9> maskTexture_;
    ComHolder<ID3DXEffect> effect_;
    // Looked up once per effect: a handle is valid only for effect_; null where it lacks one.
    struct ModeTechniques {
        D3DXHANDLE main = nullptr, composing = nullptr, unmasked = nullptr, unmaskedComposing = nullptr,
                   unmaskedBlend = nullptr;
    } techniques_;
    bool fullStrength_ = true;  // the last "mix_color" alpha was 1
    EffectGrid grid_;
};
