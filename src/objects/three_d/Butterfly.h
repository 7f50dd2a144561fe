// Butterflies: a flock of bodies with two translucent wings each, flapping, gliding and
// banking inside the object's rectangle, turned back at its sides.
//
// Each instance tree is a body frame (AC_Butterfly) with two wing frames
// (AC_ButterflyWing); part 0 draws the bodies (body texture and mesh, opaque), part 1
// the wings (the base texture and mesh, translucent). Angles in degrees, positions in
// picture pixels (y down), speeds per second of the controller clock; the frame step
// and clock are the run-time controller's.
//
// Random draws:
// - a new butterfly (AC_Butterfly's constructor): 3, position x, position y, heading;
// - AC_Butterfly::Animate: nothing, except when the glide state ends (1: the new
//   wing speed, when forward speed > 20) or, with the states agreeing and 0.25 of
//   clock past the last decision (a clock that went back below it, as after a
//   restart, counts from 0), one decision: rand() mod 5, then for 0, 1 and 2 one
//   range draw; for 3 and 4, only while not gliding and with the heading at its
//   target, a parity draw, the rate, then the heading target (3 draws in all).
//
// Stored form "DS_ButterflyConstructor" v2: body texture link (registered for saving
// first), body mesh link, two uint32 reserved settings (through their setters), float
// wing scale (only when the version, unsigned, is above 1; version 1 keeps 1.0), the
// "DS_3D_Obj_Ctrl" part.
//
// Index: [approach] [wing] [butterfly] [constructor]
#pragma once

#include "objects/three_d/MeshObject.h"
#include "params/ScaledParam.h"

#include <d3dx9math.h>

class DS_ButterflyConstructor;

// [approach] -----------------------------------------------------------------
// A value that moves towards its target at a rate per unit of time.
struct ApproachValue {
    // Nothing at the target; else current += dt x rate, stopped at the target.
    void Advance(float dt);
    // A rate of 0 keeps the stored rate's size; the sign then points at the target.
    void Retarget(float newTarget, float newRate);

    float current = 0.0f;
    float target = 0.0f;
    float rate = 0.0f;
};

// [wing] ---------------------------------------------------------------------
class AC_ButterflyWing final : public DS_AnimationBase {
public:
    AC_ButterflyWing();
    // world := local x wing matrix; the frame's cullFlag := the side flag.
    void Animate(DS_Frame& frame) override;

    D3DXMATRIX wingMatrix;
    unsigned char sideFlag = 1;
};

// [butterfly] ----------------------------------------------------------------
class AC_Butterfly final : public DS_AnimationBase {
public:
    // `owner` (the run-time controller) outlives the animator; the wings are the
    // animators of the tree's two wing frames. Draws 3 (x, y, heading).
    AC_Butterfly(DS_ButterflyConstructor& owner, AC_ButterflyWing& wing1, AC_ButterflyWing& wing2);
    ~AC_Butterfly() override;

    // The body's world matrix, the wings' matrices, the flight and its decisions.
    void Animate(DS_Frame& frame) override;
    // Size scale := Scaling(size / 100) uniformly.
    void OnSizeChanged(unsigned int size);

    float wingAngle = 0.0f;
    float wingSpeed = 100.0f;
    float upperLimit = 55.0f;
    float lowerLimit = -55.0f;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    ApproachValue vertical{50.0f, 50.0f, 250.0f};
    ApproachValue heading{0.0f, 0.0f, 350.0f};
    ApproachValue roll{0.0f, 0.0f, 50.0f};
    ApproachValue forwardSpeed{50.0f, 50.0f, 350.0f};
    int glideState = 0;
    int wantedState = 0;  // 1 descending wanted
    double lastDecision = 0.0;

private:
    // The body matrix of steps 1 to 5 (heading, slow-flight pitch, tilt, roll).
    D3DXMATRIX Orientation(const D3DXMATRIX& local);
    void BeatWings(float step);
    void Move(float step, D3DXMATRIX& matrix);
    void AdvanceMotion(float step);
    // Back towards the rectangle from outside it.
    void Steer();
    void Decide();

    DS_ButterflyConstructor& owner_;
    AC_ButterflyWing& wing1_;
    AC_ButterflyWing& wing2_;
    D3DXMATRIX tilt_;
    D3DXMATRIX mirror_;
    D3DXMATRIX sizeScale_;
    ParamBindingList bindings_;
};

// [constructor] --------------------------------------------------------------
class DS_ButterflyConstructor final : public DS_3D_Obj_Ctrl {
public:
    // Body ("common_res.dll", 6) and 68, wing mesh 69, the wing texture empty, size 100, flag 1.
    DS_ButterflyConstructor();
    DS_ButterflyConstructor(const DS_ButterflyConstructor& other);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    void BuildMeshParts(std::vector<MeshPart>& parts) override;
    void AssignNodes(const InstanceList& instances, std::vector<MeshPart>& parts) override;
    // Body frame Scaling(0.5) x RotationY(90), two wing frames Scaling(wing scale).
    std::unique_ptr<InstanceTree> BuildNodeTree() override;
    std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;

    DS_ImageFileLink bodyTexture;
    DS_MeshFile bodyMesh;
    UINTSclaleTo<float> reserved1;  // stored and copied only
    UINTSclaleTo<float> reserved2;
    float wingScale = 1.0f;
};
