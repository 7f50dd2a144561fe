/*
 * Walks a frame tree from parent to child, so a child multiplies by its parent's finished matrix.
 */
#include "render/Frame.h"

DS_Frame::DS_Frame()
{
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&local);
}

DS_Frame::DS_Frame(const DS_Frame& other)
{
    CopyFrom(other);
}

DS_Frame& DS_Frame::operator=(const DS_Frame& other)
{
    if (this != &other) {
        // CopyFrom leaves the controller alone, so without this the old animator would go on
        // driving the new matrices.
        controller.reset();
        CopyFrom(other);
    }
    return *this;
}

DS_Frame::~DS_Frame() = default;

void DS_Frame::CopyFrom(const DS_Frame& other)
{
    for (int i = 0; i < 4; ++i) bounds[i] = other.bounds[i];
    world = other.world;
    local = other.local;
    cullFlag = other.cullFlag;
    children = other.children;
}

void DS_Frame::UpdateWorld(const D3DXMATRIX* parent)
{
    if (controller)
        controller->Animate(*this);
    else
        world = local;
    // Row-vector order: the frame's own transform applies first, then the parent's.
    if (parent) D3DXMatrixMultiply(&world, &world, parent);
    for (DS_Frame* child : children) {
        if (child) child->UpdateWorld(&world);
    }
}
