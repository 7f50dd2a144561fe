// The generated meshes through the real loader: counts as written, every face with its
// corners (position and uv) and winding kept through normals and optimisation, normals
// that agree with the winding, the bounding sphere (vertex mean, farthest vertex), and
// a copy inside a transformed frame.
#include "DemoMeshes.h"

#include "resources/MeshLoading.h"
#include "support/DeviceFixture.h"

#include <d3dx9math.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

// ReadBack casts the locked vertex buffer straight to this type, so the order and size of these
// eight floats must match the vertices the loader writes. A field added or moved here would shift
// every later vertex.
struct LoadedVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

using Corner = std::array<long, 5>;           // position and uv, in 1/1000
using Triangle = std::array<Corner, 3>;       // rotated so that the smallest corner is first

Corner CornerOf(float x, float y, float z, float u, float v)
{
    return {std::lround(x * 1000), std::lround(y * 1000), std::lround(z * 1000), std::lround(u * 1000),
            std::lround(v * 1000)};
}

// Turns the corners cyclically and never swaps two, so winding survives: (3,1,2) becomes (1,2,3),
// while its mirror (3,2,1) becomes (1,3,2). make_tuple copies the values before tie overwrites
// them. The smallest corner comes first after at most two turns, and `<=` lets the loop end when
// corners are equal.
Triangle Oriented(Corner a, Corner b, Corner c)
{
    while (!(a <= b && a <= c)) std::tie(a, b, c) = std::make_tuple(b, c, a);
    return {a, b, c};
}

// Builds the expected side of the comparison, in the same normal form the test gives to the loaded
// faces.
std::vector<Triangle> WrittenTriangles(const DemoMesh& mesh)
{
    std::vector<Triangle> triangles;
    auto corner = [&](uint16_t i) {
        const DemoMesh::Vertex& v = mesh.vertices[i];
        return CornerOf(v.x, v.y, v.z, v.u, v.v);
    };
    // Adding 2 to f, rather than subtracting from the unsigned size, keeps an empty index list
    // from wrapping round.
    for (size_t f = 0; f + 2 < mesh.indices.size(); f += 3)
        triangles.push_back(Oriented(corner(mesh.indices[f]), corner(mesh.indices[f + 1]), corner(mesh.indices[f + 2])));
    // Sorting makes the comparison independent of face order, which optimisation may change.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

struct Loaded {
    std::vector<LoadedVertex> vertices;
    std::vector<uint16_t> indices;
};

// A failed lock leaves its vector empty instead of reporting an error, so callers check the vertex
// count before they use the result. Both buffers must exist, as they are dereferenced unchecked.
Loaded ReadBack(const MeshRecord& mesh)
{
    Loaded loaded;
    void* data = nullptr;
    if (SUCCEEDED(mesh.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        const auto* v = static_cast<const LoadedVertex*>(data);
        // The copy has to be made before Unlock, after which the pointer is no longer valid.
        loaded.vertices.assign(v, v + mesh.vertexCount);
        mesh.vertexBuffer->Unlock();
    }
    if (SUCCEEDED(mesh.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        const auto* i = static_cast<const uint16_t*>(data);
        loaded.indices.assign(i, i + mesh.faceCount * 3);
        mesh.indexBuffer->Unlock();
    }
    return loaded;
}

class MeshProbeTest : public DeviceFixture {
protected:
    MeshRecord Load(const std::string& x)
    {
        return LoadMeshFromMemory(device_.Get(), x.data(), x.size(), kMeshVertexSize);
    }
};

TEST_F(MeshProbeTest, EachGeneratedMeshLoadsAsWrittenWithItsWindingAndSphere)
{
    const struct {
        const char* name;
        DemoMesh mesh;
    } meshes[] = {{"body", ButterflyBodyMesh()}, {"wing", ButterflyWingMesh()}, {"clock", ClockFaceMesh()},
                  {"leaf", LeafMesh()}};
    for (const auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        const MeshRecord record = Load(MeshToX(mesh));
        // Stops here on an empty record, because ReadBack would go on to use its buffers.
        ASSERT_FALSE(record.Empty());
        EXPECT_EQ(record.vertexCount, mesh.vertices.size());
        EXPECT_EQ(record.faceCount, mesh.indices.size() / 3);
        const Loaded loaded = ReadBack(record);
        ASSERT_EQ(loaded.vertices.size(), mesh.vertices.size());

        std::vector<Triangle> triangles;
        for (size_t f = 0; f + 2 < loaded.indices.size(); f += 3) {
            const LoadedVertex* v[3];
            // at() throws on an index beyond the vertices, so a bad index fails the test instead
            // of reading stray memory.
            for (int k = 0; k < 3; ++k) v[k] = &loaded.vertices.at(loaded.indices[f + k]);
            triangles.push_back(Oriented(CornerOf(v[0]->x, v[0]->y, v[0]->z, v[0]->u, v[0]->v),
                                         CornerOf(v[1]->x, v[1]->y, v[1]->z, v[1]->u, v[1]->v),
                                         CornerOf(v[2]->x, v[2]->y, v[2]->z, v[2]->u, v[2]->v)));
            // The computed normals follow the winding: they lie on the face's side.
            const D3DXVECTOR3 a(v[0]->x, v[0]->y, v[0]->z), b(v[1]->x, v[1]->y, v[1]->z), c(v[2]->x, v[2]->y, v[2]->z);
            D3DXVECTOR3 face;
            const D3DXVECTOR3 ab = b - a, ac = c - a;
            D3DXVec3Cross(&face, &ab, &ac);
            // The cross product's length is twice the area, so faces under 0.0005 square units
            // skip the normal check. They are already in the list and still count in the
            // comparison.
            if (D3DXVec3Length(&face) < 1e-3f) continue;  // a pole's sliver
            for (int k = 0; k < 3; ++k) {
                const D3DXVECTOR3 normal(v[k]->nx, v[k]->ny, v[k]->nz);
                // Only the sign matters: a normal shared between faces may lean away from this
                // one, but by less than 90 degrees.
                EXPECT_GT(D3DXVec3Dot(&normal, &face), 0.0f) << "face " << f / 3;
            }
        }
        std::sort(triangles.begin(), triangles.end());
        EXPECT_TRUE(triangles == WrittenTriangles(mesh)) << "faces, corners and winding as written";

        D3DXVECTOR3 mean(0, 0, 0);
        for (const DemoMesh::Vertex& v : mesh.vertices) mean += D3DXVECTOR3(v.x, v.y, v.z);
        mean /= static_cast<float>(mesh.vertices.size());
        float radius = 0;
        // A second pass is needed because distances can be measured only once the mean is final.
        for (const DemoMesh::Vertex& v : mesh.vertices) {
            const D3DXVECTOR3 d = D3DXVECTOR3(v.x, v.y, v.z) - mean;
            radius = std::max(radius, D3DXVec3Length(&d));
        }
        EXPECT_NEAR(record.centreX, mean.x, 1e-3f);
        EXPECT_NEAR(record.centreY, mean.y, 1e-3f);
        EXPECT_NEAR(record.centreZ, mean.z, 1e-3f);
        EXPECT_NEAR(record.radius, radius, 1e-3f);
    }
}

// Positions are doubled and then moved, so (1, 1, 0) must arrive as (12, 22, 30), with uv
// unchanged.
TEST_F(MeshProbeTest, AMeshInsideATransformedFrameLoadsTransformed)
{
    const DemoMesh square = ClockFaceMesh();
    D3DXMATRIX placed;
    D3DXMatrixScaling(&placed, 2, 2, 2);
    // D3DX multiplies row vectors, so the translation sits in the fourth row and leaves the scale
    // on the diagonal intact.
    placed._41 = 10, placed._42 = 20, placed._43 = 30;
    const MeshRecord record = Load(MeshToX(square, &placed._11));
    ASSERT_FALSE(record.Empty());
    const Loaded loaded = ReadBack(record);
    ASSERT_EQ(loaded.vertices.size(), square.vertices.size());
    std::vector<Corner> expected, actual;
    for (const DemoMesh::Vertex& v : square.vertices)
        expected.push_back(CornerOf(v.x * 2 + 10, v.y * 2 + 20, v.z * 2 + 30, v.u, v.v));
    for (const LoadedVertex& v : loaded.vertices) actual.push_back(CornerOf(v.x, v.y, v.z, v.u, v.v));
    // Vertices are compared as sorted lists, so their order in the buffer does not matter.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

}  // namespace
