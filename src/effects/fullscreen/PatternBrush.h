// DS_PatternBrush: a tiled, animated pattern laid over the picture. The pattern (one
// image or a sequence) is scaled, mirrored, turned and shifted in the shader through a
// 2 x 2 transform; its frames advance on the object's own clock. DS_PatternBrushC is
// the same brush under a second stored name; its copies are DS_PatternBrush objects.
//
// Stored form: "DS_PatternBrush", int32 version 1 (not tested): pattern link (string
// path, int64 stamp), int32 y mirror, int32 x mirror, uint32 angle (direct), uint32
// pattern scale, x offset, y offset (setters), then the DS_FX_Constructor part.
// "DS_PatternBrushC", 1 wraps that whole form, inner header included.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"
#include "resources/ImageSet.h"

class DS_PatternBrush : public DS_FX_Constructor {
public:
    // Its time line couples by alpha (coupling 1): the brush fades with the visibility.
    DS_PatternBrush();
    // Every setting, the link and the frames (new references), the current frame and
    // the last switch.
    DS_PatternBrush(const DS_PatternBrush& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The base operation, then LoadPattern.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // The frames of the pattern link: a module package for a ".dll" link, else the
    // plain file's image set; frame 0 current, last switch 0.
    void LoadPattern();
    // The clock, then the frames step on it (a frame shows while the clock has not run
    // more than its duration past the last switch; a clock gone back moves the switch).
    void Update(double seconds) override;
    // "mix_color"; when it can draw: "Pattern" (the current frame), "scale" = (w / h,
    // 1), "offset", "coord_transf" = (sx cos a, sx sin a, -sy sin a, sy cos a) with
    // sx = W / (w s), sy = H / (h s), negated by the mirror flags; the full-screen draw.
    void Render(DS_2D_Light& context) override;
    // Composing also needs a drawable pattern: one that cannot draw must not have the
    // slide erase what lies below.
    bool WantsComposition() const override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    // A current frame texture, a pattern height above 0 and a pattern scale above 0
    // (so sx and sy are finite).
    bool CanDrawPattern() const;

    DS_ImageFileLink pattern;
    MediaParamT<int> yMirror;
    MediaParamT<int> xMirror;
    MediaParamT<unsigned int> angle;  // degrees, used as a signed number
    UINTSclaleTo<float> patternScale;
    UINTSclaleTo<float> xOffset;
    UINTSclaleTo<float> yOffset;
    ImageSet frames;

protected:
    void WriteBrushPart(DS_IOF_Virtual& archive) const;
};

class DS_PatternBrushC final : public DS_PatternBrush {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    // The inner "DS_PatternBrush" header (not tested), then its fields.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
};
