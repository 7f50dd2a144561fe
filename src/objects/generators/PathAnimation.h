// DS_PathGenerator: a textured generator holding a path, its points in picture pixels
// in order (PointHandles: copies share the points). Abstract.
//
// DS_PathAnimtion (spelt so): one animated sprite running to and fro along the path at
// the travel speed (setting x 3 pixels per second of object time), image 0's frames
// driven by the animation speed's clock, sized by `size` x image 0's pixel size.
// Orientation: 0 fixed; 1 turned along the direction of travel (axes n x w and
// (n.y, -n.x) x h: moving right the picture is upside down, moving left mirrored left
// to right); 2 mirrored left to right while moving left or standing; 3 mirrored top to
// bottom while moving down. The class's own flips apply first (not the textured
// part's). The sprite ignores the time line's visibility; colour 1 with its alpha.
//
// The walk (AdvanceOnPath) runs in double: the sprite turns back at either end, a long
// step passes several points, whole round trips (twice the path's length) are dropped
// first (same point, same direction), so a step of any size ends in bounded time. A
// segment of length 0 is passed over (on it the sprite stands at its start); a path
// without length rests the sprite on its point. No point: nothing is drawn; one point:
// the sprite holds on it. A standing sprite of orientation 1 keeps its last direction,
// first (1, 0, 0). A missing image 0 gives size 0 and no stepping.
//
// Device resources: without the placement flag two points (W / 3, H / 2) and
// (2W / 3, H / 2) of the picture are appended first; the sprite stands on the first
// point, the textured step, stored sources deleted, one batch, the cursor at the first
// point going forwards. A slide restart keeps the cursor. Nothing draws a random number.
//
// Stored forms:
//   "DS_PathGenerator" version 1 (not tested): int32 count, x y z per point, then the
//   textured part.
//   "DS_PathAnimtion" version 2: uint32 travel speed, uint32 size, int32 orientation,
//   int32 vertical flip, int32 horizontal flip, uint32 animation speed (version > 1,
//   unsigned; older keeps 100), then the "DS_PathGenerator" part. Speeds and size are
//   notified, the three integers stored straight.
#pragma once

#include "document/PathKeyPoint.h"
#include "objects/generators/TexParticleGenerator.h"

#include <cstddef>
#include <vector>

class DS_PathGenerator : public DS_TexParticleGenerator {
public:
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    std::vector<PointHandle> path;
};

class DS_PathAnimtion final : public DS_PathGenerator {
public:
    enum Orientation : int32_t { kFixed = 0, kAlongTravel = 1, kMirrorLeft = 2, kMirrorDown = 3 };

    // Where the sprite is on the path: an index into the path, never a pointer.
    struct Cursor {
        double distance = 0.0;  // travelled from the cursor's point towards the next
        size_t index = 0;
        bool backwards = false;
    };

    // Travel speed 0 (x 3), animation speed 100 (x 0.01), size 0 (x 0.01).
    DS_PathAnimtion();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The travel and animation clocks as after that much showing.
    void PresetClocks(double shownSeconds) override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;

    // previous := current; the cursor moves `step` pixels along the path and current
    // becomes its position. Nothing with no point; one point holds the sprite on it.
    void AdvanceOnPath(double step);

    MediaSpeedParam travelSpeed;
    MediaSpeedParam animationSpeed;
    UINTSclaleTo<float> size;
    MediaParamT<int> orientation;
    MediaParamT<int> spriteVerticalFlip;
    MediaParamT<int> spriteHorizontalFlip;
    D3DXVECTOR3 previousPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 currentPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lastDirection{1.0f, 0.0f, 0.0f};
    Cursor cursor;

private:
    // Point i of the path (i within it).
    D3DXVECTOR3 PointAt(size_t i) const { return path[i].Value(); }
    // The point the cursor heads for.
    size_t NextIndex() const { return cursor.backwards ? cursor.index - 1 : cursor.index + 1; }
    double PathLength() const;
    // The cursor moves to its next point, turning at either end.
    void PassPoint();
    void WriteSprite(DS_ParticlesObj& object);
};
