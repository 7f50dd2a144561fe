// DS_Frame: the scene-graph node under every drawn mesh (local and world matrices,
// an optional owned animator, child frames that are not owned), and DS_AnimationBase,
// the animator interface a frame calls to compute its world matrix.
#pragma once

#include <d3dx9math.h>

#include <memory>
#include <vector>

class DS_Frame;

// An animator owned by one frame as its controller (the 3D objects' animators derive
// from it). Animate writes the frame's world matrix from its local matrix and the
// animator's own state.
class DS_AnimationBase {
public:
    virtual ~DS_AnimationBase() = default;
    virtual void Animate(DS_Frame& frame) = 0;
    virtual void SetTime(float t) { time = t; }

    float time = 0.0f;
};

// A plain record: owners embed frames by value (meshes, grids) or keep animated frames
// on the heap and refer to them by pointer (child lists, instance trees).
//
// Copies take the bounds, both matrices, cullFlag and the child list (the pointers,
// not the children) but never the controller: an animator has exactly one owner, so a
// copy of a frame that owns one has none of its own and computes world := local.
// Assigning over a frame deletes the animator it owned.
class DS_Frame {
public:
    DS_Frame();
    DS_Frame(const DS_Frame& other);
    DS_Frame& operator=(const DS_Frame& other);
    ~DS_Frame();

    // world := the controller's result (or local), then x parent when one is given;
    // then each child, in list order, with this world as its parent.
    void UpdateWorld(const D3DXMATRIX* parent);

    // Takes ownership of `animator` (null removes it); the old one is deleted.
    void SetController(std::unique_ptr<DS_AnimationBase> animator) { controller = std::move(animator); }
    DS_AnimationBase* Controller() const { return controller.get(); }

    float bounds[4] = {};  // free for the owner: a loaded mesh's bounding sphere (radius, centre x, y, z)
    D3DXMATRIX world;      // the matrix a draw uses, valid after the owner's last UpdateWorld
    D3DXMATRIX local;      // the frame's own transform
    unsigned char cullFlag = 1;       // 1 culls counter-clockwise faces, 0 clockwise
    std::vector<DS_Frame*> children;  // not owned

private:
    void CopyFrom(const DS_Frame& other);

    std::unique_ptr<DS_AnimationBase> controller;
};
