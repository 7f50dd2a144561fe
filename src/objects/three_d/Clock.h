// The analogue clock: a dial with an hour and a minute hand showing local time.
//
// One instance tree per instance: the dial frame (AC_Static: the clock's size and
// centre) with two hand frames (AC_ClockArrow). Mesh part 0 draws the dial (the base texture
// and mesh), part 1 the hands (hands texture, the base mesh); both translucent. The
// mesh is a square in y = 0; the dial frame turns it to face the viewer (+z of the
// mesh turns up the picture) and each hand turns about the mesh's y axis.
//
// Local time comes from the controller's `localTime` source (the runtime's clock by
// default; tests inject their own). When it fails a hand keeps its last angle (0 at
// start), so the world matrix is always written afresh.
//
// Nothing here draws random numbers.
//
// Stored form "DS_ClockConstructor" v1 (the version is not tested): the clock
// rectangle as six int32 (left, right, top, bottom, centre x, centre y), the hands
// texture link (registered for saving first), the "DS_3D_Obj_Ctrl" part.
//
// Index: [time] [animators] [constructor]
#pragma once

#include "objects/three_d/MeshObject.h"
#include "params/MediaGeometry.h"

#include <ctime>
#include <functional>

class DS_ClockConstructor;

// [time] ---------------------------------------------------------------------
// Fills `out` with the local time of now; false when it cannot be had.
using LocalTimeSource = std::function<bool(std::tm& out)>;
// The runtime's calendar time broken into local time (_time64, _localtime64_s).
bool SystemLocalTime(std::tm& out);

// Degrees of a hand from the top, clockwise: hour ((hour mod 12) + minute / 60) x 30,
// minute (second / 60 + minute) x 6.
float HourHandAngle(const std::tm& time);
float MinuteHandAngle(const std::tm& time);

// [animators] ----------------------------------------------------------------
// The dial frame: world := Scaling(size) x local x Translation(centre). Keeps the clock
// rectangle's edges at centre -/+ size / 2 (computed in 64 bits, saturated).
class AC_Static final : public DS_AnimationBase {
public:
    // `owner` (the run-time controller) outlives the animator.
    explicit AC_Static(DS_ClockConstructor& owner);
    ~AC_Static() override;

    void Animate(DS_Frame& frame) override;
    void OnSizeChanged(unsigned int size);
    void OnRectangleChanged();

private:
    void SetEdges(unsigned int size);

    DS_ClockConstructor& owner_;
    ParamBindingList bindings_;
    D3DXMATRIX scaling_;
    D3DXMATRIX translation_;
};

// A hand: world := local x RotationY(angle).
class AC_ClockArrow final : public DS_AnimationBase {
public:
    AC_ClockArrow(bool hourHand, const DS_ClockConstructor& owner);
    void Animate(DS_Frame& frame) override;

    float Angle() const { return angle_; }

private:
    bool hourHand_;
    const DS_ClockConstructor& owner_;
    float angle_ = 0.0f;
};

// [constructor] --------------------------------------------------------------
class DS_ClockConstructor final : public DS_3D_Obj_Ctrl {
public:
    // Mesh ("common_res.dll", 70), dial 71, hands 72, size 400; the centre is the
    // current picture's (signed integer halves of its sides).
    DS_ClockConstructor();
    // Values and links; no parts, bindings of its own.
    DS_ClockConstructor(const DS_ClockConstructor& other);
    ~DS_ClockConstructor() override;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // The clock rectangle's corners (left, bottom), (left, top), (right, bottom), (right, top).
    void GetScreenQuad(ScreenQuad& quad) const override;
    bool HitTest(float x, float y) override;

    void BuildMeshParts(std::vector<MeshPart>& parts) override;
    void AssignNodes(const InstanceList& instances, std::vector<MeshPart>& parts) override;
    std::unique_ptr<InstanceTree> BuildNodeTree() override;
    int QueryMode() const override { return 1; }
    std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;

    // The dial's texture changed: part 0 binds it again (once the parts exist).
    void OnDialImageChanged();

    MediaRectangle clockRectangle;  // extra values: the centre in picture pixels
    DS_ImageFileLink handsTexture;
    LocalTimeSource localTime = SystemLocalTime;

private:
    void BindDialImage();

    std::vector<MeshPart>* parts_ = nullptr;
    ParamBindingList bindings_;
};
