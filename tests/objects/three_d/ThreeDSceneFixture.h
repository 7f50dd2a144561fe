// 3D slides on a real device: one-slide documents (a 256 x 256 picture of four colour
// bands, Stretch) holding butterflies, clocks and arrays, with the generated meshes
// and the objects' pictures embedded under the links their classes name.
#pragma once

#include "effects/EffectSceneFixture.h"

#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"

#include <memory>

// The objects' test pictures: the body dark grey, the dial a white disc of radius 0.4
// of its side on clear corners, the hands opaque black, the wing red at half alpha,
// the leaf opaque orange.
inline constexpr D3DCOLOR kBodyColour = 0xFF202020, kWingColour = 0x80FF0000, kLeafColour = 0xFFFF8000;
// The wing picture's plain-file link.
inline const FileLinkKey kWingPicture{L"C:\\objects\\wing.png", 1767225600};

class ThreeDSceneFixture : public EffectSceneFixture {
protected:
    // The band picture with the meshes (68, 69, 70) and pictures (6, 71, 72, the wing)
    // embedded; no effects.
    EffectSlideRecipe Recipe();
    // An array of `count` leaves with the generated leaf mesh and picture in its records
    // (`withTexture` false: no picture record).
    std::unique_ptr<DS_3D_in_2D_array_Constructor> Leaves(unsigned int count, bool withTexture = true);

    DS_3DObjArray& MeshObject(size_t index) { return dynamic_cast<DS_3DObjArray&>(Object(index)); }
    DS_3D_in_2D_array& Array(size_t index) { return dynamic_cast<DS_3D_in_2D_array&>(Object(index)); }
    // The run-time clock of list entry `index`, showing `hour`:`minute`:00.
    void SetClockTime(size_t index, int hour, int minute);
    // Poses the first butterfly of list entry `index` at (x, y) with its wings at
    // `wingAngle`, held there (the next frame at the same time moves nothing).
    void PoseButterfly(size_t index, float x, float y, float heading, float wingAngle);
    // Draws one frame at the time of the last, so posed objects stay where they are.
    void Redraw() { Frame(lastTime_); }
    void PlayAt(double t)
    {
        lastTime_ = t;
        Frame(t);
    }

private:
    double lastTime_ = 0.0;
};
