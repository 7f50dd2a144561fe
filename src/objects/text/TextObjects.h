// Text objects: a ready-made picture of a text shown as one sprite through an effect.
//
// The player never rasterises text. A text object carries a TextureKey under which the
// document's resource manager holds the picture (the authoring side made it and the
// writer saved it); the text string and the font are stored for the authoring side
// only. Position, height and width (DS_StatBaseFXCtrl) place and size the sprite.
// - DS_StaticTextConstructor shows the picture still ("CommonVretexColor": picture x
//   vertex colour), drawing it itself and answering false.
// - DS_ScrollingTextConstructor scrolls it endlessly in one of four directions
//   ("ScrollText", shifted by "Shift", transparent outside the picture) and answers true.
// - DS_TextLinkConstructor is a static text that shows the hand cursor while the mouse
//   is over it and reports a click; nothing calls either during playback.
//
// Without the effect or the picture nothing is drawn (a sprite without picture would be
// a coloured box); the scroll offsets step all the same. No text object draws random
// numbers.
//
// Scrolling (F the frame step): the offset of the direction moves by F / scroll time per
// frame (a scroll time of 0 moves nothing) and keeps only its fraction; both offsets
// return to 0 while the time line is invisible. The uv range is width / texture width
// and height / texture height; a stored texture size of 0 (older documents store none)
// gives the whole picture, which the writer saved at the object's own size.
//
// Stored forms (values stored directly):
// - "DS_StaticTextConstructor" v3: int32 first and second text option, string text,
//   font (int32 height, uint32 weight, int32, string face), v < 2: uint32 fade-in,
//   fade-out, visible and invisible time in milliseconds; v > 2: texture key (GUID
//   string, string name, bool flag); the DS_StatBaseFXCtrl form. Versions compare
//   unsigned. For v < 2, after the base part: a visible time of 0 makes the time line
//   always visible, otherwise the four times become the cycle (the mode is kept).
//   Before the key the writer hands a copy of the picture, height x width, to the
//   manager, which saves it with the document.
// - "DS_ScrollingTextConstructor" v2: uint32 scroll time, int32 direction, v > 1 float32
//   texture height and width; the whole static form.
// - "DS_TextLinkConstructor" v1: uint32 link value; the whole static form.
#pragma once

#include "common/ComHolder.h"
#include "objects/sprites/EffectSpriteControllers.h"
#include "params/FontMediaParam.h"
#include "params/ScaledParam.h"
#include "resources/TextureKey.h"

#include <d3d9.h>

#include <cstdint>
#include <memory>

// [static text] --------------------------------------------------------------
class DS_StaticTextConstructor : public DS_StatBaseFXCtrl {
public:
    // Sprite colour 0x0000FF, time-line coupling 1, a fresh key, font 32 / 700 / "Arial".
    DS_StaticTextConstructor();
    DS_StaticTextConstructor(const DS_StaticTextConstructor& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    // Fields 3 to 13 for `version` (the header has been read).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // While the placement flag is false a fresh key; the static step; then the picture
    // kept under the key (none when the manager has none; no slot is made).
    void CreateDeviceResources() override;
    // Position, half width and half height from the object's size, then the colour.
    void UpdateParticle(SpriteState& sprite) override;
    // With effect and picture: "CommonVretexColor" drawn here. Always false.
    bool SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry) override;

    // The picture the authoring side made; the writer saves a copy of it.
    void SetTextTexture(IDirect3DTexture9* texture) { texture_.Share(texture); }
    IDirect3DTexture9* TextTexture() const { return texture_.Get(); }

    // The whole static form with its header, as derived classes store it.
    void WriteTextPart(DS_IOF_Virtual& archive) const;
    void ReadTextPart(DS_IOF_Virtual& archive);

    MediaParamT<int> firstOption;   // stored only
    MediaParamT<int> secondOption;  // stored only
    MediaParamT<ds_string> text;    // stored only
    FontMediaParam font;            // stored only
    ColorAlphaPair textColour;      // not stored
    MediaParamT<unsigned int> reservedValue;  // not stored
    TextureKey key;

private:
    // Version-1 times, applied after the base part.
    void ApplyLegacyTimes(const uint32_t times[4]);

    ComHolder<IDirect3DTexture9> texture_;
};

// [scrolling text] -----------------------------------------------------------
class DS_ScrollingTextConstructor : public DS_StaticTextConstructor {
public:
    enum Direction : int32_t { kDown = 0, kUp = 1, kRight = 2, kLeft = 3 };

    DS_ScrollingTextConstructor() = default;
    DS_ScrollingTextConstructor(const DS_ScrollingTextConstructor& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The static update, the offsets, the shift and the uv range (see above).
    void UpdateParticle(SpriteState& sprite) override;
    // "ScrollText" with "Shift" and the picture; true with effect and picture.
    bool SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry) override;

    const float* Shift() const { return shift_; }
    float UOffset() const { return uOffset_; }
    float VOffset() const { return vOffset_; }

    MediaParamT<unsigned int> scrollTime;  // divisor of the frame step
    MediaParamT<int> direction;            // Direction; other values do not move
    float textureHeight = 0.0f;
    float textureWidth = 0.0f;

private:
    // side / stored picture side; 1 for a stored side of 0 (older documents store none)
    // and for one so small that the range is no float.
    static float UvRange(unsigned int side, float storedSide);

    float shift_[2] = {0.0f, 0.0f};
    float uOffset_ = 1.0f / 3.0f;
    float vOffset_ = 0.0f;
};

// [text link] ----------------------------------------------------------------
class DS_TextLinkConstructor : public DS_StaticTextConstructor {
public:
    DS_TextLinkConstructor() = default;
    DS_TextLinkConstructor(const DS_TextLinkConstructor& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The window point, scaled to back-buffer pixels and mapped into the picture, on
    // the rectangle position -+ (width >> 1, height >> 1), edges included.
    bool HitTest(float x, float y) override;
    // Not invisible and hit: the hand cursor, and true.
    bool OnMouseMove(int x, int y) override;
    void OnClick(int x, int y) override { Clicked(x, y); }
    // What a click reports: not invisible and hit.
    bool Clicked(int x, int y);

    MediaParamT<unsigned int> linkValue;  // stored only
};
