// The picture distortions: full-screen effects that displace the picture's texture
// coordinates. Each draws the context's full-screen quad with its own parameters, or,
// without an effect, nothing (its clock still runs).
//
// Stored forms (own header and fields, then the base part of EffectBases.h):
//   "DS_MoveFX", 2: int32 motion mode (direct); uint32 backward amplitude (read only for
//       version 2 or more, through its setter); then "DS_DirectionBased". A version 1
//       object's backward amplitude then becomes the forward one (scale, offset, value).
//   "DS_ExpandFX", 1: uint32 expansion, uint32 contraction (setters), int32 waveform
//       (direct); then "DS_CentralBased".
//   "DS_RadialWaveFX", 2: for version 2 or more only, uint32 amplitude, wave length and
//       background scale (setters), int32 time direction flag (direct); then
//       "DS_CentralBased".
//   "DS_RotationFX", 1: uint32 ellipse ratio (setter), uint32 ellipse angle, int32
//       reverse flag (direct); then "DS_CentralBased".
//   "DS_BendFX", 1: uint32 swing 1, swing 2 and bend (setters), int32 noise mode
//       (direct); then "DS_CentralBased".
//   "DS_PerspectiveFX", 1: uint32 depth and squeeze (setters), int32 squeeze mode
//       (direct); then "DS_LineBased".
// The rotation, bend and perspective preset no effect link: they draw only when the
// document names one.
// Versions are compared unsigned, as the base part does: a stored -1 reads as newest.
#pragma once

#include "effects/fullscreen/EffectBases.h"

// Shifts the picture back and forth along the direction: the forward amplitude is the
// inherited amount.
class DS_MoveFX final : public DS_DirectionBased {
public:
    DS_MoveFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The clock; then s = -(c x (F + Bk) / 2 + (F - Bk) / 2) with c = sin(clock), or
    // one octave of fractal noise at clock x 50 in motion mode 1; displacement =
    // direction x s x visibility. s runs from -F (c = 1) to +Bk (c = -1).
    void Update(double seconds) override;
    // "Direction" = the displacement, then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    MediaParamT<int> motionMode;
    UINTSclaleTo<float> backward;
    D3DXVECTOR2 displacement{0, 0};
};

// Expands and contracts the picture about the centre.
class DS_ExpandFX final : public DS_CentralBased {
public:
    DS_ExpandFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The clock; d a triangle wave between -1 and 1 of period 2 pi clock units
    // (waveform 0) or sin(clock); amount = (d x (E + C) / 2 + (E - C) / 2) x visibility.
    void Update(double seconds) override;
    // "amplitude" = (amount, 0) when the amount is positive, else (0, |amount|);
    // "center" in placement fractions; then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> expansion;
    UINTSclaleTo<float> contraction;
    MediaParamT<int> waveform;
    float amount = 0.0f;
};

// Circular waves running out of (or into) the centre.
class DS_RadialWaveFX final : public DS_CentralBased {
public:
    DS_RadialWaveFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // "bg_scale_factor" = (1, (75 / background scale) x H / W) for the context's
    // picture (a side of 0 counts as 1); "center" in placement fractions; "frequency" =
    // 1 / wave length; "amplitude" x visibility; "time" = clock x 0.08, negated unless
    // the time direction flag is set, reduced modulo 2 pi in double (it only enters a
    // sine) so that a night's clock keeps its resolution; then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> amplitude;
    UINTSclaleTo<float> waveLength;
    UINTSclaleTo<float> backgroundScale;
    MediaParamT<int> timeDirection;
};

// Turns the picture about the centre, along an ellipse of ratio k whose axes are turned
// by the ellipse angle. Its time line couples by the clock (coupling 2).
class DS_RotationFX final : public DS_CentralBased {
public:
    DS_RotationFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The clock; turn = clock (negated with the reverse flag), reduced modulo 2 pi.
    void Update(double seconds) override;
    // "coord_transf" = (R11, R12, R21, R22) of R = Rz(-e) x M x Rz(e), M = Rz(turn) with
    // M12 x k and M21 / k; "offset" = -centre in placement fractions; "mix_color";
    // then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    // k: the ellipse ratio's result, 1 in place of 0 (the stored value is kept), so
    // that M21 / k stays finite.
    float EllipseRatio() const;

    UINTSclaleTo<float> ellipseRatio;
    MediaParamTB<unsigned int> ellipseAngle;
    MediaParamTB<int> reverse;
    double turn = 0.0;  // radians
};

// Swirls the picture about the centre by a swinging angle; a 2 x 2 grid over the quad
// in mode 0.
class DS_BendFX final : public DS_CentralBased {
public:
    DS_BendFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The centring, then the grid (2 x 2 cells) filled from the quad.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // The clock; angle = sin(clock) (S1 + S2) / 2 + (S1 - S2) / 2, and in noise mode 1
    // angle + angle x sin(three octaves of fractal noise at clock x 50).
    void Update(double seconds) override;
    // SetCentreParams; "Angle" = angle x visibility; "Bend"; then DrawByMode.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> swing1;
    UINTSclaleTo<float> swing2;
    UINTSclaleTo<float> bend;
    MediaParamTB<int> noiseMode;
    float angle = 0.0f;
};

// A page swinging about the line through the centre: squeezed across the line and
// drawn in perspective along it. A 2 x 2 grid over the quad in mode 0.
class DS_PerspectiveFX final : public DS_LineBased {
public:
    DS_PerspectiveFX();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The centring and the lines, then the grid (2 x 2 cells) filled from the quad.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // SetLineParams; with f = 1 / depth and e = visibility x sin(clock): "amplitude" =
    // e^2 (f - 1); "p_amplitude" = squeeze x visibility x e (mode 2), else x e^2,
    // negated in mode 1; then DrawByMode.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> depth;
    UINTSclaleTo<float> squeeze;
    MediaParamTB<int> squeezeMode;
};
