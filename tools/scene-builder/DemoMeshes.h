// The demo's 3D meshes, made in code as text .x data: one top-level Mesh of triangles
// with MeshTextureCoords, no frames, materials or animation.
//
// Axes are the picture's (x right, y down, z away from the viewer). Each mesh is
// modelled y-up with Direct3D's usual faces (clockwise seen from outside) and every y
// is negated when the mesh is made, so up comes out up the picture and outer faces run
// clockwise on the screen: culling counter-clockwise faces keeps the outside.
//
// | mesh  | shape (model units)                                                       |
// |-------|---------------------------------------------------------------------------|
// | body  | closed spindle along z, head +z, z -50..50, radius up to 7, 12 x 16 facets; |
// |       | u around, v along                                                         |
// | wing  | flat 4 x 4 grid in y = 0, hinge x = 0 to tip x = -90, z -45..55;            |
// |       | u = -x / 90, v = (55 - z) / 100                                            |
// | clock | square in y = 0, x and z -50..50; u = (x + 50) / 100, v = (50 - z) / 100   |
// | leaf  | 6 x 3 grid, 100 x 60 in z = 0, slightly bent                              |
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoMesh {
    struct Vertex {
        float x, y, z, u, v;  // as written (y already negated)
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle, as written
};

DemoMesh ButterflyBodyMesh();
DemoMesh ButterflyWingMesh();
DemoMesh ClockFaceMesh();
DemoMesh LeafMesh();

// Text .x data ("xof 0303txt 0032") of `mesh`. With `frameMatrix` (16 floats, row by
// row) the mesh sits in a Frame carrying that FrameTransformMatrix.
std::string MeshToX(const DemoMesh& mesh, const float* frameMatrix = nullptr);

// The module resource ids under which documents link the demo meshes
// (("common_res.dll", id), the butterfly's and the clock's defaults).
inline constexpr int32_t kButterflyBodyMeshId = 68;
inline constexpr int32_t kButterflyWingMeshId = 69;
inline constexpr int32_t kClockMeshId = 70;
