// The sprite-controller bases: the document side of every sprite system.
//
// DS_ViewObjCtrl gives an object a rectangle on the picture, kept both in pixels and
// as fractions of the picture size (g_picturePlacement's integer width and height),
// a speed and a per-frame clock. Pixel edges and fractions follow each other: a
// changed edge parameter rewrites its fraction (edge / side) through a listener, and
// UpdatePixelRect rewrites the edges from the fractions. A missing picture (a side of
// 0) keeps the fractions. It is also the base of the 3D objects.
//
// DS_BaseSpriteProp adds what a set of textured sprites needs: count, size,
// transparency, blend mode, tint, an alpha pulse, a scale range, two image links,
// sprite-sheet frames, mirrors and an animation speed. A controller read from a
// document is a template that is never updated; each slide's run-time object works on
// a clone, whose pixel rectangle is derived from the fractions with the picture size
// of that moment, and calls back into it every frame (InitParticle, UpdateParticle,
// NextFrame, GetActiveCount, GetParticleColour).
//
// Clock (long runs): the clock K and the last object time are doubles; each frame's
// raw step |t - last| is formed in double and then kept in float, as are the frame
// step F and what controllers compute from it.
//
// Stored forms (primitives as the archive's):
// - "DS_ViewObjCtrl" v2: rectangle (6 x int32), four fractions (left, right, top,
//   bottom), bool flag, uint32 speed (v > 1), the DS_ABObj_Constructor part. Read
//   directly: rectangle and fractions as stored.
// - "DS_BaseSpriteProp" v7: the one part whose base comes first: header, the whole
//   DS_ViewObjCtrl form, then sprite count, (view speed when v < 3), sprite size,
//   transparency, blend mode, colour, five floats (pulse speed, alpha min, alpha max,
//   scale min, scale max), the two image links (v > 1; v = 1 instead: int32 count of
//   legacy frame records and the legacy second record), reserved count and value,
//   frame count, frames per second, sheet flag (v = 1: int32 count of legacy
//   durations and float32s, and the part ends), package flag (v > 3), vertical and
//   horizontal mirror (v > 4), frame-change refill (v > 5), animation speed (v > 6).
//   Versions compare unsigned. Transparency and animation speed go through their
//   setters; the rest is stored directly; fields a version does not hold are left as
//   they were. A concrete controller writes its own header and fields, then WritePart.
//
// Index: [view controller] [sprite properties] [particle system]
#pragma once

#include "document/FileLink.h"
#include "document/SceneObject.h"
#include "params/MediaGeometry.h"
#include "params/ParamBinding.h"
#include "params/ScaledParam.h"
#include "stream/Records.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <memory>
#include <vector>

struct ScreenQuad;
struct SpriteState;

// [view controller] ----------------------------------------------------------
class DS_ViewObjCtrl : public DS_ABObj_Constructor {
public:
    // Speed 50, fractions (0, 1, 0, 1), edges derived from the current picture size.
    DS_ViewObjCtrl();
    // The constructor part, fractions, flag and speed; the rectangle is derived anew
    // from the fractions and the current picture size (BindEdges).
    DS_ViewObjCtrl(const DS_ViewObjCtrl& other);
    ~DS_ViewObjCtrl() override;

    // The frame's clock step to object time t (seconds). A non-finite t is ignored.
    //   raw := |t - last| (in double, kept as float); capped raw step := min(raw, 0.1);
    //   F := min(raw, 0.2) x (float)speed x 0.02; K += F; last := t.
    void AdvanceTime(double t);
    // The time line's cycle restarts; F, capped raw step, K and the last time := 0.
    void Restart() override;
    // K := shownSeconds x (float)speed x 0.02, last time := shownSeconds (steps kept).
    void PresetClocks(double shownSeconds) override;
    // The rectangle (L, B), (L, T), (R, B), (R, T) in picture pixels on an initialised quad.
    virtual void GetScreenQuad(ScreenQuad& quad) const;
    // Pixel edges as floats: fraction x picture side, saturated at kMaxSpriteExtent.
    float GetLeftPixel() const;
    float GetRightPixel() const;
    float GetTopPixel() const;
    float GetBottomPixel() const;
    // A point of the rectangle, (x, y, 0). Draws 2, x first.
    D3DXVECTOR3 RandomPoint() const;
    // A point at which `sprite` lies inside the rectangle. Draws 2, x first.
    D3DXVECTOR3 RandomInsetPoint(const SpriteState& sprite) const;
    // Edge := trunc(fraction x picture side), saturated to int32; changed edges notify
    // (their listeners then rewrite the fractions).
    void UpdatePixelRect();
    // UpdatePixelRect, then the four edge listeners (each called once at once).
    void BindEdges();
    // Fraction := (float)edge / picture side; a side of 0 keeps the fraction.
    void OnLeftEdgeChanged(int edge);
    void OnRightEdgeChanged(int edge);
    void OnTopEdgeChanged(int edge);
    void OnBottomEdgeChanged(int edge);
    // Scene point (picture pixels) over the object; false here.
    virtual bool HitTest(float x, float y);

    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    float FrameStep() const { return frameStep_; }
    double Clock() const { return clock_; }
    double LastTime() const { return lastTime_; }
    float CappedRawStep() const { return cappedRawStep_; }

    MediaRectangle rectangle;  // pixel edges; extra values unused
    MediaParamT<unsigned int> speed;  // 50 = normal (factor speed x 0.02)
    bool flag = false;  // stored and copied only
    float leftFraction = 0.0f;
    float rightFraction = 1.0f;
    float topFraction = 0.0f;
    float bottomFraction = 1.0f;

private:
    float frameStep_ = 0.0f;
    double clock_ = 0.0;
    float cappedRawStep_ = 0.0f;
    double lastTime_ = 0.0;
    ParamBindingList bindings_;
};

// [sprite properties] --------------------------------------------------------
class DS_BaseSpriteProp : public DS_ViewObjCtrl {
public:
    DS_BaseSpriteProp();
    // The view part as DS_ViewObjCtrl copies it, then every field: parameters by
    // value, links as links, legacy lists deep, the animation speed with its clock.
    DS_BaseSpriteProp(const DS_BaseSpriteProp& other);

    // A new sprite's own start (after SpriteState::Init and InitAlphaPulse); nothing here.
    virtual void InitParticle(SpriteState& sprite);
    // Every sprite every frame; nothing here.
    virtual void UpdateParticle(SpriteState& sprite);
    // The sheet frame after `frame`: (frame + 1) mod frame count, a count of 0 as 1.
    virtual unsigned int NextFrame(unsigned int frame);
    // Sprites to draw: the sprite count (flow controllers answer less).
    virtual unsigned int GetActiveCount();
    // `colour` with its alpha byte a := low 8 bits of trunc(visibility x a).
    virtual D3DCOLOR GetParticleColour(D3DCOLOR colour);
    // {first image, package flag, not animated, 1 / max(frame count, 1)}.
    ObjectPreview GetPreview() override;
    // The view part's clock, then the animation speed's.
    void PresetClocks(double shownSeconds) override;

    // A first link with an empty path takes the legacy frames (when there are any,
    // with their durations) as a link of the current manager; a named legacy second
    // record becomes the second link; the legacy lists are then cleared. Needs a
    // current resource manager (does nothing without one).
    void ConvertLegacyImages();

    // The whole part with its header (see above).
    void WritePart(DS_IOF_Virtual& archive) const;
    // The part with its header: reads exactly what its version holds.
    void ReadFields(DS_IOF_Virtual& archive);

    // Capped counts (the stored count is kept): the live sprite list grows at most
    // to LiveSpriteCount(); one buffer holds at most DrawnSpriteCount() quads.
    uint32_t LiveSpriteCount() const;
    uint32_t DrawnSpriteCount() const;
    // The first image's sheet band count: the frame count, 0 counted as 1.
    uint32_t SheetFrames() const { return frameCount > 0 ? frameCount : 1u; }

    MediaParamT<unsigned int> spriteCount;
    MediaParamT<unsigned int> spriteSize;
    UINTSclaleTo<unsigned char> transparency;  // percent; Result() is the alpha byte
    MediaParamT<int> blendMode;                // 0 alpha blending, else additive
    SmartCOLORREF colour;                      // 0x00BBGGRR
    float alphaPulseSpeed = 0.0f;
    float alphaMin = 0.0f;
    float alphaMax = 1.0f;
    float scaleMin = 1.0f;
    float scaleMax = 1.0f;
    DS_ImageFileLink firstImage;
    DS_ImageFileLink secondImage;
    uint32_t reservedCount = 1;
    float reservedValue = 0.0f;
    uint32_t frameCount = 1;
    float framesPerSecond = 0.0f;
    bool sheetFlag = false;
    int32_t packageFlag = 0;  // 1: the first image is a module image package
    MediaParamT<int> verticalMirror;
    MediaParamT<int> horizontalMirror;
    MediaParamT<int> frameChangeRefill;
    std::vector<float> legacyDurations;         // version-1 documents only
    std::vector<ResourceRecord> legacyFrames;   // version-1 documents only
    ResourceRecord legacySecondImage;           // version-1 documents only
    MediaSpeedParam animationSpeed;             // 100 = 1.0; its clock steps animated images
};

// [particle system] ----------------------------------------------------------
// The base of every plain sprite controller: its run-time object is a
// DS_SpriteArrayObj around a clone.
class DS_ParticleSystemCtrl : public DS_BaseSpriteProp {
public:
    DS_ParticleSystemCtrl() = default;
    DS_ParticleSystemCtrl(const DS_ParticleSystemCtrl&) = default;

    // ConvertLegacyImages, then a DS_SpriteArrayObj that owns a Clone.
    DS_ABObj* CreateObject() override;
    // A new copy of the concrete class.
    virtual std::unique_ptr<DS_ParticleSystemCtrl> Clone() const = 0;
};
