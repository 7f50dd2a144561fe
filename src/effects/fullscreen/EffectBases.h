// The three abstract effect bases between DS_FX_Constructor and the effects that move
// the picture along a direction, act around a centre, or act across a line through it.
// None is registered: each writes its own header into its derived classes' stored form.
//
// Stored parts (after the derived class's own part, each followed by the next base part):
//   "DS_DirectionBased", 1: uint32 amount (read through its setter), uint32 angle (read
//       directly: a read angle reaches the direction only in copies), then the
//       DS_FX_Constructor part.
//   "DS_CentralBased", 1: float centre x, y, z (read directly), then DS_FX_Constructor.
//   "DS_LineBased", 1: uint32 line angle, float centre x, y, z (all read directly), then
//       the DS_FX_Constructor part directly: no "DS_CentralBased" header in between.
// Every reader reads its class name and version without testing them.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"
#include "params/MediaGeometry.h"
#include "params/ParamBinding.h"

class DS_DirectionBased : public DS_FX_Constructor {
public:
    explicit DS_DirectionBased(const Defaults& defaults);
    // The amount and the angle; a fresh listener on the copy's angle, direction recomputed.
    DS_DirectionBased(const DS_DirectionBased& other);

    // direction := (cos a, -sin a, 0, 0), a = the angle in degrees: (1, 0, 0, 0) turned
    // by 360 - a about Z. On a screen whose y points down the angle grows
    // counter-clockwise: 90 points up.
    void UpdateDirection();

    // Header, own fields, then the DS_FX_Constructor part.
    void WriteDirectionPart(DS_IOF_Virtual& archive) const;
    void ReadDirectionPart(DS_IOF_Virtual& archive);

    UINTSclaleTo<float> amount;
    MediaParamT<unsigned int> angle;
    D3DXVECTOR4 direction{1, 0, 0, 0};

private:
    void BindDirection();

    ParamBindingList bindings_;
};

class DS_CentralBased : public DS_FX_Constructor {
public:
    // The centre starts at the middle of the picture the placement holds now.
    explicit DS_CentralBased(const Defaults& defaults);
    DS_CentralBased(const DS_CentralBased& other) = default;

    // An object not yet placed (placement flag false) is centred on the picture and
    // marked placed, its centre's observers told; then the base operation.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;

    // SetCommonParams, then "Center" = the centre in fractions of the picture the
    // current view was laid out for (a missing side counts as 1).
    void SetCentreParams(DS_2D_Light& context);
    // The centre in fractions of the placement's integer picture size (a side of 0
    // counts as 1): the "center" the expand, radial-wave and rotation effects pass.
    D3DXVECTOR2 CentreInPlacement() const;

    void WriteCentralPart(DS_IOF_Virtual& archive) const;
    void ReadCentralPart(DS_IOF_Virtual& archive);

    MediaParamT<D3DXVECTOR3> centre;

protected:
    // The current view's picture width and height, each at least 1 when unknown or 0.
    static D3DXVECTOR2 ViewPictureSize();
};

class DS_LineBased : public DS_CentralBased {
public:
    explicit DS_LineBased(const Defaults& defaults);
    DS_LineBased(const DS_LineBased& other) = default;

    // The centring of DS_CentralBased, then ComputeLines.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // "Ln": the unit-normal equation (A, B, K) of the line through the centre along the
    // line's x axis, in picture fractions of the current view; "Lt": the same through
    // its y axis, divided by length(Ln.xy) rather than by its own length (so not unit).
    // Computed in float; a degenerate line leaves zero equations, never a NaN.
    void ComputeLines();
    // SetCentreParams; "Ln", "Lt"; "t" and "n": the line's y and x axes in picture
    // fractions (y upwards) scaled to unit length.
    void SetLineParams(DS_2D_Light& context);

    void WriteLinePart(DS_IOF_Virtual& archive) const;
    void ReadLinePart(DS_IOF_Virtual& archive);

    MediaDirection line;
    D3DXVECTOR3 lineNormal{0, 0, 0};      // "Ln"
    D3DXVECTOR3 lineTransverse{0, 0, 0};  // "Lt"
};
