/*
 * Computes small textured meshes from formulas and writes a mesh as DirectX .x text. Each mesh
 * function fills its own MeshBuilder with vertices, joins them into faces by index and ends with
 * Finish, which flips y and hands over the result. MeshToX then writes the vertices, faces and
 * texture coordinates as one Mesh block, inside a Frame when a matrix of 16 floats is given.
 */
#include "DemoMeshes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979;

// Builds in model space (y up); Finish negates every y.
struct MeshBuilder {
    DemoMesh mesh;

    // Returns the new vertex's index for use in Face. Indices are 16 bits wide, so a mesh can hold
    // at most 65,536 vertices.
    uint16_t Add(float x, float y, float z, float u, float v)
    {
        mesh.vertices.push_back({x, y, z, u, v});
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    }
    // A face clockwise seen from outside (its outward normal along (b - a) x (c - a)).
    void Face(uint16_t a, uint16_t b, uint16_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
    // A grid of (columns + 1) x (rows + 1) vertices from `first`, row by row, two faces a cell.
    void GridFaces(uint16_t first, int columns, int rows)
    {
        const int stride = columns + 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const auto a = static_cast<uint16_t>(first + r * stride + c);
                const auto b = static_cast<uint16_t>(a + 1), d = static_cast<uint16_t>(a + stride);
                // Both faces share the edge from b to d and wind the same way. With 4 columns the
                // first cell has a = 0, b = 1, d = 5 and gives (0, 1, 5) and (1, 6, 5).
                Face(a, b, d);
                Face(b, static_cast<uint16_t>(d + 1), d);
            }
    }
    DemoMesh Finish()
    {
        // Mirroring one axis reverses the winding while the index order stays, and a second call
        // would undo it, so call this once, last.
        for (DemoMesh::Vertex& v : mesh.vertices) v.y = -v.y;
        return mesh;
    }
};

void AppendLine(std::string& text, const char* format, double a, double b, double c = 0.0, double d = 0.0)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    text += line;
}

}  // namespace

DemoMesh ButterflyBodyMesh()
{
    // Rings 1..15 of 13 vertices (the seam doubled for u), a pole of 12 vertices at
    // each end; radius 7 sin(pi t) along z = -50 + 100 t, a convex spindle.
    constexpr int kAround = 12, kAlong = 16;
    MeshBuilder b;
    // Ring 8 gives t = 0.5: radius 7 at z = 0. Rings 0 and 16 would shrink to a point, so the
    // loops leave them out and the poles are added apart.
    auto ringVertex = [&](int ring, int k) {
        const double t = static_cast<double>(ring) / kAlong, angle = 2 * kPi * k / kAround;
        const double radius = 7.0 * std::sin(kPi * t);
        return b.Add(static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)),
                     static_cast<float>(-50.0 + 100.0 * t), static_cast<float>(k) / kAround, static_cast<float>(t));
    };
    for (int ring = 1; ring < kAlong; ++ring)
        for (int k = 0; k <= kAround; ++k) ringVertex(ring, k);
    // Ring 1 starts at index 0 and each ring takes 13 vertices, so at(2, 0) is 13. This holds only
    // while the rings are added first, in order.
    const auto at = [&](int ring, int k) { return static_cast<uint16_t>((ring - 1) * (kAround + 1) + k); };
    for (int ring = 1; ring < kAlong - 1; ++ring)
        for (int k = 0; k < kAround; ++k) {
            b.Face(at(ring, k), at(ring, k + 1), at(ring + 1, k));
            b.Face(at(ring, k + 1), at(ring + 1, k + 1), at(ring + 1, k));
        }
    // Each triangle has a pole vertex of its own, so u can sit midway between its two ring
    // vertices. The two ends face opposite ways, hence the swapped k and k + 1.
    for (int k = 0; k < kAround; ++k) {
        const float u = (k + 0.5f) / kAround;
        const uint16_t tail = b.Add(0.0f, 0.0f, -50.0f, u, 0.0f);
        b.Face(tail, at(1, k + 1), at(1, k));
        const uint16_t head = b.Add(0.0f, 0.0f, 50.0f, u, 1.0f);
        b.Face(head, at(kAlong - 1, k), at(kAlong - 1, k + 1));
    }
    return b.Finish();
}

DemoMesh ButterflyWingMesh()
{
    constexpr int kCells = 4;
    MeshBuilder b;
    for (int r = 0; r <= kCells; ++r)
        for (int c = 0; c <= kCells; ++c) {
            const float x = -90.0f * c / kCells, z = -45.0f + 100.0f * r / kCells;
            b.Add(x, 0.0f, z, -x / 90.0f, (55.0f - z) / 100.0f);
        }
    b.GridFaces(0, kCells, kCells);
    return b.Finish();
}

DemoMesh ClockFaceMesh()
{
    MeshBuilder b;
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c) {
            const float x = -50.0f + 100.0f * c, z = -50.0f + 100.0f * r;
            b.Add(x, 0.0f, z, (x + 50.0f) / 100.0f, (50.0f - z) / 100.0f);
        }
    b.GridFaces(0, 1, 1);
    return b.Finish();
}

DemoMesh LeafMesh()
{
    // Bent about its long axis: the sides rise 8 units towards the viewer.
    constexpr int kColumns = 6, kRows = 3;
    MeshBuilder b;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float x = -50.0f + 100.0f * c / kColumns, y = -30.0f + 60.0f * r / kRows;
            // y = 30 and -30 give -8, while y = 10 and -10 give about -0.89.
            const float bend = -8.0f * (y / 30.0f) * (y / 30.0f);
            b.Add(x, y, bend, (x + 50.0f) / 100.0f, (30.0f - y) / 60.0f);
        }
    b.GridFaces(0, kColumns, kRows);
    return b.Finish();
}

std::string MeshToX(const DemoMesh& mesh, const float* frameMatrix)
{
    std::string text = "xof 0303txt 0032\n";
    if (frameMatrix) {
        text += "Frame placed {\nFrameTransformMatrix {\n";
        for (int i = 0; i < 16; ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%.6f%s", frameMatrix[i], i == 15 ? ";;\n" : ",");
            text += value;
        }
        text += "}\n";
    }
    text += "Mesh {\n" + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const DemoMesh::Vertex& v = mesh.vertices[i];
        AppendLine(text, "%.6f;%.6f;%.6f;", v.x, v.y, v.z);
        // Every entry closes itself with a semicolon; a comma then parts it from the next, and a
        // second semicolon ends the list.
        text += i + 1 < mesh.vertices.size() ? ",\n" : ";\n";
    }
    const size_t faces = mesh.indices.size() / 3;
    text += std::to_string(faces) + ";\n";
    for (size_t f = 0; f < faces; ++f) {
        // AppendLine passes doubles, so the indices need %.0f, which prints them exactly; %d would
        // be undefined.
        AppendLine(text, "3;%.0f,%.0f,%.0f;", mesh.indices[3 * f], mesh.indices[3 * f + 1], mesh.indices[3 * f + 2]);
        text += f + 1 < faces ? ",\n" : ";\n";
    }
    text += "MeshTextureCoords {\n" + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        AppendLine(text, "%.6f;%.6f;", mesh.vertices[i].u, mesh.vertices[i].v);
        text += i + 1 < mesh.vertices.size() ? ",\n" : ";\n";
    }
    text += "}\n}\n";
    if (frameMatrix) text += "}\n";
    return text;
}
