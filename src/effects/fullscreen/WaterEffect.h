// DS_WaterFX: the picture as a water surface. A bump image, sampled twice and scrolled
// two ways along the direction, gives a slope that a turning 2 x 2 bump transform makes
// into the picture's displacement; a half vector and a colour light it, and a shadows
// setting darkens its slopes.
//
// Stored form: "DS_WaterFX", int32 version 1 (not tested): uint32 surface shape, bump
// turn radius, second scroll step, first scroll period (setters), uint32 angle
// (direct: a read angle reaches the direction only in copies), uint32 shadows, light
// height (setters), int32 colour 0x00BBGGRR (direct), bump image link (string path,
// int64 stamp), then the DS_FX_Constructor part. "Scale" defaults to value 30 (0.6).
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"
#include "params/ParamBinding.h"

class DS_WaterFX final : public DS_FX_Constructor {
public:
    DS_WaterFX();
    // Every setting, the link, the bump texture (a new reference) and transform; a
    // fresh listener on the copy's angle, and its direction recomputed.
    DS_WaterFX(const DS_WaterFX& other);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // Bump texture := the current frame of the bump image's set (null without one);
    // then the base operation.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // The clock; bump transform = (r cos phi, -r sin phi, r sin phi, r cos phi), r the
    // turn radius, phi = clock x 4.5 reduced modulo 2 pi in double.
    void Update(double seconds) override;
    // "BumpMap", "BampTrans", "P1", "P2", "Time" = 2 x clock, "Direction1" = -direction x
    // 0.5 / period, "Direction2" = -direction x 0.5 x step, the scrolls "Scroll1" =
    // Time x Direction1 x 0.0005 and "Scroll2" = Time x Direction2 (in double, whole
    // parts dropped), "Shadows", "Vhalf" = (1, 2, light height) normalised, "Color";
    // then the full-screen draw. The visibility plays no part.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    // direction := (cos a, sin a) for the angle a in degrees (not turned by 360 - a).
    void UpdateDirection();
    // A = the surface shape result, kept where "P2" stays finite: 1 / 1e4 for 0 (a
    // stored value of 0), 0.9999 for exactly 1 (value 10000), 2 for anything above 2
    // (above value 20000, where the square root would be negative). Values between
    // keep theirs. The stored value is never changed.
    float SurfaceShape() const;
    // "P1" = (A - 1, -1, A - 1) and "P2" = (1, h, 1), h = (sqrt(u) + u) / (u - 1) for
    // u = 2 / A - 1.
    void ShapeVectors(float p1[3], float p2[3]) const;

    UINTSclaleTo<float> surfaceShape;
    UINTSclaleTo<float> turnRadius;
    UINTSclaleTo<float> secondStep;
    UINTSclaleTo<float> firstPeriod;
    MediaParamT<unsigned int> angle;
    UINTSclaleTo<float> shadows;
    UINTSclaleTo<float> lightHeight;
    SmartCOLORREF colour;
    DS_ImageFileLink bumpImage;
    D3DXVECTOR4 bumpTransform{0, 0, 0, 0};
    D3DXVECTOR4 direction{1, 0, 0, 0};

    IDirect3DTexture9* BumpTexture() const { return bumpTexture_.Get(); }

private:
    void BindDirection();
    // The bump transform at `clock`.
    void TurnBump(double clock);

    ComHolder<IDirect3DTexture9> bumpTexture_;
    ParamBindingList bindings_;
};
