// The 3D-in-2D array: many copies of one small textured mesh (leaves, petals) that
// drift across the picture in one direction with a sideways sway, tumble about their
// own axes while swinging on a short arm, and re-enter at the opposite edge.
//
// The document object carries the mesh and the texture as two embedded records and one
// block of drift settings; the run-time object (DS_3D_in_2D_array) keeps the geometry
// (a TexturedMesh whose frame is the parent of every item) and one child frame per
// item, each owning its DS_LeafFallAnim. It draws through the render context's
// DrawNodeArray: nothing without a texture or a mesh.
//
// Time: every array's update sets g_arrayAnimTime (process-wide, reset with the other
// process-wide state for tests) before its items read it, so two arrays on a slide
// each step on their own object time. It and the items' last times are doubles (a
// saver runs all night); steps are floats.
//
// Caps: at most kMaxArrayItems items are built (the stored count is kept), fewer when
// the show's budget is spent; items beyond make no random draws. The render context
// draws at most its face limit of items x mesh triangles a frame.
//
// Random draws:
// - a new item: 4 (x0, y0, sway factor, pace), then per rotation pair 0 to 2 the sign
//   then the magnitude, per pair 3 and 4 b, the sign, then the magnitude: 16 in all;
// - an item's step: 1 when it re-enters at an edge (the new x or y); when a sway
//   change is due, 1 (the parity) and, when odd, 1 more (the new factor).
//
// Stored form "DS_3D_in_2D_array_Constructor" v1 (the version is not tested): the
// name (read into the base's name, which the base part then reads again), uint32 item
// count, the mesh and texture ResourceRecords, uint32 item size, speed, sway, sway
// change rate and spin, uint32 direction angle (through DriftDirection::SetAngle), the
// "DS_ABObj_Constructor" part. Integers are stored directly.
//
// Index: [drift settings] [animators] [constructor] [run-time object]
#pragma once

#include "document/SceneObject.h"
#include "params/MediaParam.h"
#include "render/Frame.h"
#include "render/Mesh.h"
#include "stream/Records.h"

#include <d3dx9math.h>

#include <cstdint>
#include <memory>
#include <vector>

class DS_3D_in_2D_array;

// Items built at most, whatever a document's count says.
inline constexpr uint32_t kMaxArrayItems = 4096;

// The object time of the most recent array update (seconds).
extern double g_arrayAnimTime;

// [drift settings] -----------------------------------------------------------
struct DriftDirection {
    // direction := (cos a, -sin a, 0, 0), perpendicular := (-sin a, -cos a, 0, 0): 0
    // points right, 90 up the picture.
    void SetAngle(uint32_t degrees);

    uint32_t angle = 0;
    D3DXVECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 perpendicular{0.0f, -1.0f, 0.0f, 0.0f};
};

struct DriftSettings {
    MediaParamT<unsigned int> itemSize{0};  // pixels across an item's bounding sphere
    DriftDirection direction;
    MediaParamT<unsigned int> speed{50};
    MediaParamT<unsigned int> sway{0};
    MediaParamT<unsigned int> swayChangeRate{0};  // 0: the sway factor never changes
    MediaParamT<unsigned int> spin{100};
};

// [animators] ----------------------------------------------------------------
// The drift of one item's position (translation row of `position`), in picture pixels.
class DS_SreamAnim : public DS_AnimationBase {
public:
    // Draws 4: x0, y0, sway factor, pace.
    explicit DS_SreamAnim(const DriftSettings& settings);

    // Steps the drift on g_arrayAnimTime; writes no frame matrix.
    void Animate(DS_Frame& frame) override;

    D3DXMATRIX position;
    float swayFactor = 0.0f;
    double lastSwayChange = 0.0;
    float pace = 0.0f;
    double lastTime = 0.0;
    float step = 0.0f;

protected:
    const DriftSettings& settings_;

private:
    void Drift(float dx, float dy);
    void MaybeChangeSway(double t);
};

class DS_LeafFallAnim final : public DS_SreamAnim {
public:
    struct Rotation {
        float rate = 0.0f;
        float angle = 0.0f;  // degrees, kept in [0, 360)
    };

    // Draws 16 (see above).
    explicit DS_LeafFallAnim(const DriftSettings& settings);

    // The drift, then world := local x Scaling(s) x tumble x arm x position, with
    // s = item size x 0.5 / bounding radius (0 for a radius of 0).
    void Animate(DS_Frame& frame) override;

    Rotation rotations[5];  // tumble about X, Y, Z; arm swing about Y, then X
};

// [constructor] --------------------------------------------------------------
class DS_3D_in_2D_array_Constructor final : public DS_ABObj_Constructor {
public:
    DS_3D_in_2D_array_Constructor() = default;
    // Every value; the run-time pointer is set by the object built on the copy.
    DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor& other);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // A DS_3D_in_2D_array on a copy of this object.
    DS_ABObj* CreateObject() override;

    DS_3D_in_2D_array* runtimeObject = nullptr;  // not owned
    ResourceRecord meshRecord;
    ResourceRecord textureRecord;
    MediaParamT<unsigned int> itemCount{0};
    DriftSettings drift;
};

// [run-time object] ------------------------------------------------------------
class DS_3D_in_2D_array final : public DS_ABObj {
public:
    // Takes the copy: loads the geometry through g_textureCache, then builds the items.
    explicit DS_3D_in_2D_array(std::unique_ptr<DS_3D_in_2D_array_Constructor> copy);
    ~DS_3D_in_2D_array() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    void RecomputeLayout() override {}
    // g_arrayAnimTime := t, then every item in order under the geometry frame.
    void Update(double objectTime) override;

    // Appends items (first four floats from the geometry, turning about the mesh's
    // centre) or deletes the first ones until min(count, kMaxArrayItems) remain; growth
    // stops where the show's budget does.
    void SetItemCount(unsigned int count);

    const TexturedMesh& Geometry() const { return geometry_; }
    const std::vector<std::unique_ptr<DS_Frame>>& Items() const { return items_; }
    DS_3D_in_2D_array_Constructor& Document() const { return document_; }

private:
    void LoadGeometry();

    DS_3D_in_2D_array_Constructor& document_;  // the copy the DS_ABObj part owns
    TexturedMesh geometry_;
    std::vector<std::unique_ptr<DS_Frame>> items_;
    BudgetShare itemShare_{sizeof(DS_Frame) + sizeof(DS_LeafFallAnim) + 64};  // the items' part of the show's budget
};
