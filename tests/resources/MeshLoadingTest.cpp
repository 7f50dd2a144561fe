// X meshes: counts, bounding spheres and buffers of loaded meshes, a drawn mesh read
// back, the mesh cache, and the empty record of every failed load.
#include "ResourceTestSupport.h"

#include "resources/MeshLoading.h"
#include "resources/TextureCache.h"
#include "stream/ModuleResources.h"
#include "support/RefusedPaths.h"

#include <d3dx9math.h>
#include <d3dx9mesh.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Gives the layout through which the vertex test reads a locked buffer: position, normal, texture
// coordinates, with no padding. The field order must follow the buffer's, because the size check
// below can't notice two swapped fields.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// Eight floats make 32 bytes. If the loader's vertex size changed alone, the cast in the vertex
// test would walk the buffer with the wrong stride.
static_assert(sizeof(MeshVertex) == kMeshVertexSize);

// The radius comes first, so the brace-initialised constants below list it before the centre.
struct Sphere {
    float radius, x, y, z;
};
// square.x: side 2 centred on (2, 3, 4). pyramid.x: base (+-1, 0, +-1), apex (0, 2, 0):
// centre the mean of its five vertices, radius the apex's distance from it.
constexpr Sphere kSquareSphere{1.41421356f, 2.0f, 3.0f, 4.0f};
// The mean height is (0 + 0 + 0 + 0 + 2) / 5 = 0.4, so the apex lies 2 - 0.4 = 1.6 away. A base
// corner is nearer, at sqrt(1 + 0.16 + 1), about 1.47, so the apex sets the radius.
constexpr Sphere kPyramidSphere{1.6f, 0.0f, 0.4f, 0.0f};

// Checks a loaded record against its expected counts and sphere, then asks Direct3D how the
// buffers were really created. A failed ASSERT leaves only this helper, and the calling test runs
// on.
void ExpectMesh(const MeshRecord& mesh, uint32_t vertices, uint32_t faces, const Sphere& sphere)
{
    // Must come first: the buffers are dereferenced below, and an empty record holds none.
    ASSERT_FALSE(mesh.Empty());
    EXPECT_EQ(mesh.vertexCount, vertices);
    EXPECT_EQ(mesh.faceCount, faces);
    EXPECT_NEAR(mesh.radius, sphere.radius, 1e-4f);
    EXPECT_NEAR(mesh.centreX, sphere.x, 1e-4f);
    EXPECT_NEAR(mesh.centreY, sphere.y, 1e-4f);
    EXPECT_NEAR(mesh.centreZ, sphere.z, 1e-4f);

    D3DVERTEXBUFFER_DESC vb{};
    ASSERT_TRUE(SUCCEEDED(mesh.vertexBuffer->GetDesc(&vb)));
    // The size has to match exactly, with no slack: the square's 4 vertices take 4 * 32 = 128
    // bytes.
    EXPECT_EQ(vb.Size, vertices * kMeshVertexSize);
    EXPECT_EQ(vb.Pool, D3DPOOL_MANAGED);
    // Masks out the one flag of interest, so other usage bits in the description don't fail the
    // check.
    EXPECT_EQ(vb.Usage & D3DUSAGE_WRITEONLY, DWORD(D3DUSAGE_WRITEONLY));
    D3DINDEXBUFFER_DESC ib{};
    ASSERT_TRUE(SUCCEEDED(mesh.indexBuffer->GetDesc(&ib)));
    // A face is three 16-bit indices, 6 bytes, so the square's two faces need 12.
    EXPECT_EQ(ib.Size, faces * 6);
    EXPECT_EQ(ib.Format, D3DFMT_INDEX16);
    EXPECT_EQ(ib.Pool, D3DPOOL_MANAGED);
}

// Looks at the fields one by one as well as at Empty(), so that a load which fails halfway and
// leaves a buffer or a count behind is caught. `what` names the case in the failure message.
void ExpectEmpty(const MeshRecord& mesh, const std::string& what)
{
    EXPECT_TRUE(mesh.Empty()) << what;
    EXPECT_FALSE(mesh.vertexBuffer) << what;
    EXPECT_FALSE(mesh.indexBuffer) << what;
    EXPECT_EQ(mesh.vertexCount, 0u) << what;
    EXPECT_EQ(mesh.faceCount, 0u) << what;
    EXPECT_EQ(mesh.radius, 0.0f) << what;
}

// X text of a flat strip of `vertices` vertices (needing 32-bit indices above 65535).
std::string LargeMeshText(uint32_t vertices)
{
    std::string text = "xof 0303txt 0032\nMesh big {\n" + std::to_string(vertices) + ";\n";
    // Lays the vertices out in rows of 256 to keep the coordinates small: vertex 300 lands at (44,
    // 1, 0). The text format wants a comma between vertices and a semicolon after the last, hence
    // the test on i + 1.
    for (uint32_t i = 0; i < vertices; ++i)
        text += std::to_string(i % 256) + ".0;" + std::to_string(i / 256) + ".0;0.0;" +
                (i + 1 < vertices ? ",\n" : ";\n");
    // The single face uses the last vertex, so the index width really matters: with 65537 vertices
    // it refers to index 65536, one more than 16 bits can hold.
    text += "1;\n3;0," + std::to_string(vertices - 1) + "," + std::to_string(vertices - 2) + ";;\n}\n";
    return text;
}

class MeshLoading : public DeviceFixture {};

// Takes the same two meshes through memory, file and module loading and expects equal results from
// each route.
TEST_F(MeshLoading, TextMeshesFromMemoryModulesAndFiles)
{
    const std::vector<uint8_t> square = ReadDataFile(L"square.x");
    ExpectMesh(LoadMeshFromMemory(device_.Get(), square.data(), square.size(), kMeshVertexSize), 4, 2, kSquareSphere);
    ExpectMesh(LoadMeshFromFile(device_.Get(), DataPath(L"pyramid.x"), kMeshVertexSize), 5, 6, kPyramidSphere);
    HMODULE module = LoadDataModule(TestModulePath());
    ASSERT_NE(module, nullptr);
    ExpectMesh(LoadMeshFromModule(device_.Get(), module, 4, kMeshVertexSize), 5, 6, kPyramidSphere);
    // With a null module handle, id 7 gives the square. The cache test below expects the same mesh
    // for id 7 with an empty module name.
    ExpectMesh(LoadMeshFromModule(device_.Get(), nullptr, 7, kMeshVertexSize), 4, 2, kSquareSphere);
}

TEST_F(MeshLoading, VerticesCarryPositionsNormalsAndTextureCoordinates)
{
    const std::vector<uint8_t> square = ReadDataFile(L"square.x");
    const MeshRecord mesh = LoadMeshFromMemory(device_.Get(), square.data(), square.size(), kMeshVertexSize);
    ASSERT_FALSE(mesh.Empty());
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(mesh.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY)));
    const auto* vertices = static_cast<const MeshVertex*>(data);
    // Vertex order is not assumed: each vertex only has to be some corner of the square, with the
    // normal and coordinates that belong to that corner.
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = vertices[i];
        EXPECT_TRUE(v.x == 1.0f || v.x == 3.0f) << i;
        EXPECT_TRUE(v.y == 2.0f || v.y == 4.0f) << i;
        EXPECT_EQ(v.z, 4.0f) << i;
        // Takes the absolute value because the normal may point either way along z.
        EXPECT_NEAR(std::fabs(v.nz), 1.0f, 1e-4f) << "computed normal of vertex " << i;
        // Maps x from 1..3 to u from 0..1, and on the next line y from 4..2 to v from 0..1, so the
        // upper edge of the square has v = 0.
        EXPECT_NEAR(v.u, (v.x - 1.0f) / 2.0f, 1e-5f) << i;
        EXPECT_NEAR(v.v, (4.0f - v.y) / 2.0f, 1e-5f) << i;
    }
    mesh.vertexBuffer->Unlock();

    ASSERT_TRUE(SUCCEEDED(mesh.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY)));
    const auto* indices = static_cast<const WORD*>(data);
    // An index at or above the vertex count would make a draw read past the vertex buffer.
    for (uint32_t i = 0; i < mesh.faceCount * 3; ++i) EXPECT_LT(indices[i], mesh.vertexCount) << i;
    mesh.indexBuffer->Unlock();
}

TEST_F(MeshLoading, ALoadedMeshDraws)
{
    const std::vector<uint8_t> square = ReadDataFile(L"square.x");
    const MeshRecord mesh = LoadMeshFromMemory(device_.Get(), square.data(), square.size(), kMeshVertexSize);
    ASSERT_FALSE(mesh.Empty());
    // Looking along +z at the square, which fills the middle half of the view.
    D3DXMATRIX identity, view, projection;
    D3DXMatrixIdentity(&identity);
    // Moves the square's centre (2, 3) onto the view axis. Its z stays 4, between the near plane
    // 0.1 and the far plane 10.
    D3DXMatrixTranslation(&view, -2.0f, -3.0f, 0.0f);
    // A view 4 units wide around a square 2 units wide leaves a quarter free on each side. Over
    // 256 pixels the square covers 64 to 192, so 70 falls inside while 30 and 226 fall outside.
    D3DXMatrixOrthoLH(&projection, 4.0f, 4.0f, 0.1f, 10.0f);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    device_->BeginScene();
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry no diffuse colour, and with lighting off Direct3D then takes white. Stage
    // 0 passes that colour on alone, so the square shows white whatever texture is bound.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without culling the result doesn't depend on the winding of the triangles.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetFVF(kMeshFVF);
    device_->SetStreamSource(0, mesh.vertexBuffer.Get(), 0, kMeshVertexSize);
    device_->SetIndices(mesh.indexBuffer.Get());
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.vertexCount, 0, mesh.faceCount);
    device_->EndScene();
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, kWhite));
    EXPECT_TRUE(probe.Near(70, 70, kWhite));
    EXPECT_TRUE(probe.Near(30, 128, Rgba{0, 0, 0}));
    EXPECT_TRUE(probe.Near(128, 226, Rgba{0, 0, 0}));
}

// Each source here must end in a fully empty record, never a partly filled one.
TEST_F(MeshLoading, BadDataAndRefusedSourcesLeaveTheRecordEmpty)
{
    const std::vector<uint8_t> square = ReadDataFile(L"square.x");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t vertexSize;
    };
    // The last entry is the intact square, so only the vertex size of 24 can be the reason for its
    // refusal.
    const Case cases[] = {
        {"text that is no mesh", TextBytes("not a mesh"), kMeshVertexSize},
        {"a mesh cut in half", std::vector<uint8_t>(square.begin(), square.begin() + square.size() / 2),
         kMeshVertexSize},
        {"an X header alone", TextBytes("xof 0303txt 0032\n"), kMeshVertexSize},
        {"a vertex size other than the layout's", square, 24},
    };
    for (const Case& c : cases)
        ExpectEmpty(LoadMeshFromMemory(device_.Get(), c.bytes.data(), c.bytes.size(), c.vertexSize), c.what);
    // The length is non-zero on purpose, so a check for zero size alone would not stop the null
    // pointer.
    ExpectEmpty(LoadMeshFromMemory(device_.Get(), nullptr, 10, kMeshVertexSize), "no bytes");
    ExpectEmpty(LoadMeshFromMemory(nullptr, square.data(), square.size(), kMeshVertexSize), "no device");
    ExpectEmpty(LoadMeshFromModule(device_.Get(), nullptr, 9, kMeshVertexSize), "a resource that is no mesh");
    // The low 16 bits of 0x10007 are 7, the id of the square. An id cut to 16 bits would load that
    // mesh instead of failing.
    ExpectEmpty(LoadMeshFromModule(device_.Get(), nullptr, 0x10007, kMeshVertexSize), "an id beyond 16 bits");
    ExpectEmpty(LoadMeshFromFile(device_.Get(), L"\\\\server\\share\\square.x", kMeshVertexSize), "a network path");
    ExpectEmpty(LoadMeshFromFile(device_.Get(), L"missing.x", kMeshVertexSize), "a missing file");
    const std::wstring mesh = AbsolutePath(DataPath(L"square.x"));
    // Proves that the file itself is loadable; otherwise the refused spellings below could come
    // back empty for an unrelated reason.
    ASSERT_FALSE(LoadMeshFromFile(device_.Get(), mesh, kMeshVertexSize).Empty()) << "the plain path loads";
    for (const RefusedPathForm& form : RefusedFormsOf(mesh))
        ExpectEmpty(LoadMeshFromFile(device_.Get(), form.path, kMeshVertexSize), form.what);
}

// square.x in the binary X format, with the given positions (x, y, z of four vertices)
// and texture coordinates (u, v of four): text X cannot spell a NaN.
std::string BinarySquare(const std::array<float, 12>& positions, const std::array<float, 8>& uv)
{
    std::string x = "xof 0303bin 0032";
    const auto word = [&](uint16_t w) { x.append(reinterpret_cast<const char*>(&w), 2); };
    const auto dword = [&](uint32_t d) { x.append(reinterpret_cast<const char*>(&d), 4); };
    // A name is token 1, its length, then its characters without a terminator. The number lists
    // below follow the same pattern: token, count, values.
    const auto name = [&](const std::string& n) {
        word(1);
        dword(static_cast<uint32_t>(n.size()));
        x += n;
    };
    const auto integers = [&](std::initializer_list<uint32_t> values) {
        word(6);
        dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) dword(v);
    };
    const auto floats = [&](const float* values, uint32_t count) {
        word(7);
        dword(count);
        x.append(reinterpret_cast<const char*>(values), count * sizeof(float));
    };
    name("Mesh");
    name("square");
    // Token 10 opens a block and token 11 closes it. The texture coordinates sit inside the mesh
    // block, which is why two closing tokens end the data.
    word(10);
    integers({4});
    floats(positions.data(), 12);
    // Two faces, each led by its corner count of 3: triangles 0-2-1 and 0-3-2, sharing the
    // diagonal from vertex 0 to vertex 2.
    integers({2, 3, 0, 2, 1, 3, 0, 3, 2});
    name("MeshTextureCoords");
    word(10);
    integers({4});
    floats(uv.data(), 8);
    word(11);
    word(11);
    return x;
}

// Non-finite vertices would poison the bounding sphere and every matrix drawn from it:
// such a mesh is refused like one that does not load. D3DX itself takes each of these.
TEST_F(MeshLoading, MeshesWithANonFiniteVertexAreRefused)
{
    const std::array<float, 12> square = {1, 2, 4, 3, 2, 4, 3, 4, 4, 1, 4, 4};
    const std::array<float, 8> uv = {0, 1, 1, 1, 1, 0, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Takes the positions by value, so `square` stays unchanged for the next case. `at` counts
    // floats, not vertices: 4 is the y of the second vertex.
    const auto with = [](std::array<float, 12> p, std::initializer_list<std::pair<int, float>> changes) {
        for (const auto& [at, value] : changes) p[at] = value;
        return p;
    };
    struct Case {
        const char* what;
        std::array<float, 12> positions;
        std::array<float, 8> coordinates;
    };
    // In the last case both values are finite, since a float reaches about 3.4e38, but their sum
    // of 6e38 is not. Checking the vertices alone would miss it; the computed sphere has to be
    // checked too.
    const Case cases[] = {
        {"a NaN position", with(square, {{4, nan}}), uv},
        {"an infinite position", with(square, {{0, -inf}}), uv},
        {"a NaN texture coordinate", square, {0, 1, 1, nan, 1, 0, 0, 0}},
        {"an infinite texture coordinate", square, {0, 1, 1, 1, 1, 0, inf, 0}},
        {"finite positions whose bounding sphere overflows", with(square, {{0, 3e38f}, {3, 3e38f}}), uv},
    };
    const std::string finite = BinarySquare(square, uv);
    // The control: the unchanged square in the same hand-built format loads, so the refusals below
    // come from the altered values and not from the encoding.
    ExpectMesh(LoadMeshFromMemory(device_.Get(), finite.data(), finite.size(), kMeshVertexSize), 4, 2, kSquareSphere);
    for (const Case& c : cases) {
        const std::string text = BinarySquare(c.positions, c.coordinates);
        // Loading directly through D3DX first shows that the data parses, which leaves the
        // loader's own check as the reason for the empty record.
        ComHolder<ID3DXMesh> raw;
        ASSERT_TRUE(SUCCEEDED(D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()),
                                                        D3DXMESH_SYSTEMMEM, device_.Get(), nullptr, nullptr, nullptr,
                                                        nullptr, raw.Receive())))
            << c.what << ": D3DX loads it";
        ExpectEmpty(LoadMeshFromMemory(device_.Get(), text.data(), text.size(), kMeshVertexSize), c.what);
    }
}

TEST_F(MeshLoading, MeshesNeedingThirtyTwoBitIndicesAreRefused)
{
    // The highest index here is 65534, which fits in 16 bits.
    const std::string largest = LargeMeshText(65535);
    const MeshRecord fits = LoadMeshFromMemory(device_.Get(), largest.data(), largest.size(), kMeshVertexSize);
    ASSERT_FALSE(fits.Empty());
    EXPECT_EQ(fits.faceCount, 1u);
    EXPECT_LE(fits.vertexCount, 65535u);

    // D3DX loads this one (Windows with 32-bit indices; Wine even keeps 16-bit ones,
    // which cannot reach its last vertex); the record's buffer is 16-bit.
    const std::string beyond = LargeMeshText(65537);
    ComHolder<ID3DXMesh> raw;
    ASSERT_TRUE(SUCCEEDED(D3DXLoadMeshFromXInMemory(beyond.data(), static_cast<DWORD>(beyond.size()),
                                                    D3DXMESH_SYSTEMMEM, device_.Get(), nullptr, nullptr, nullptr,
                                                    nullptr, raw.Receive())));
    // D3DX kept all the vertices, so the refusal below concerns a complete mesh that is too large,
    // not one that failed to parse.
    EXPECT_EQ(raw->GetNumVertices(), 65537u);
    ExpectEmpty(LoadMeshFromMemory(device_.Get(), beyond.data(), beyond.size(), kMeshVertexSize), "65537 vertices");
}

class MeshCache : public CacheFixture {};

TEST_F(MeshCache, ModuleMeshesAreLoadedOnceAndHandedOutAsCopies)
{
    const ResourceRecord record = ModuleRecord(4, TestModulePath());
    // Not const, because this copy is released further down.
    MeshRecord first = cache_->GetMesh(record, kMeshVertexSize);
    const MeshRecord second = cache_->GetMesh(record, kMeshVertexSize);
    ExpectMesh(second, 5, 6, kPyramidSphere);
    // Equal buffer pointers show that the second request was served from the cache: a second load
    // would have created new buffers.
    EXPECT_EQ(first.vertexBuffer.Get(), second.vertexBuffer.Get());
    EXPECT_EQ(first.indexBuffer.Get(), second.indexBuffer.Get());
    first.Release();  // a holder releasing its copy leaves the cached record intact
    ExpectMesh(cache_->GetMesh(record, kMeshVertexSize), 5, 6, kPyramidSphere);

    ExpectMesh(cache_->GetMesh(ModuleRecord(7, L""), kMeshVertexSize), 4, 2, kSquareSphere);
}

TEST_F(MeshCache, RecordBytesStandInForAMissingResourceAndNamesKeepFilesApart)
{
    // The module is there but lacks id 77: the record's own bytes.
    ExpectMesh(cache_->GetMesh(ModuleRecord(77, TestModulePath(), ReadDataFile(L"square.x")), kMeshVertexSize), 4, 2,
               kSquareSphere);
    // Plain-file records all carry id 0 and no module.
    ExpectMesh(cache_->GetMesh(NamedRecord(L"C:\\a\\square.x", ReadDataFile(L"square.x")), kMeshVertexSize), 4, 2,
               kSquareSphere);
    // Id and module equal those of the record before, so a cache keyed on these two alone would
    // answer with the square's 4 vertices.
    ExpectMesh(cache_->GetMesh(NamedRecord(L"C:\\a\\pyramid.x", ReadDataFile(L"pyramid.x")), kMeshVertexSize), 5, 6,
               kPyramidSphere);
}

TEST_F(MeshCache, ARecordsBytesAreItsOwnMeshWhateverItsNameAndId)
{
    // Same name and id (or none), other bytes: each record its own mesh, never the first.
    const struct {
        // The two records of a pair differ only in their bytes, and the square is requested first,
        // so a wrongly shared entry shows up as 4 vertices where the pyramid has 5. In the last
        // pair, module id 4 is itself the pyramid: getting the square there shows that a record's
        // bytes win over the module's resource.
        const char* what;
        ResourceRecord square, pyramid;
    } cases[] = {
        {"same name", NamedRecord(L"C:\\a\\item.x", ReadDataFile(L"square.x")),
         NamedRecord(L"C:\\a\\item.x", ReadDataFile(L"pyramid.x"))},
        {"no name, no module", ModuleRecord(0, L"", ReadDataFile(L"square.x")), ModuleRecord(0, L"", ReadDataFile(L"pyramid.x"))},
        {"module id the module has", ModuleRecord(4, TestModulePath(), ReadDataFile(L"square.x")),
         ModuleRecord(4, TestModulePath(), ReadDataFile(L"pyramid.x"))},
    };
    for (const auto& c : cases) {
        // Failures are reported from inside ExpectMesh, so the trace is what tells which pair was
        // being checked.
        SCOPED_TRACE(c.what);
        ExpectMesh(cache_->GetMesh(c.square, kMeshVertexSize), 4, 2, kSquareSphere);
        ExpectMesh(cache_->GetMesh(c.pyramid, kMeshVertexSize), 5, 6, kPyramidSphere);
    }
}

TEST_F(MeshCache, AModuleThatCannotBeMappedLoadsFromBytesOrTheNamedFile)
{
    const ResourceRecord withBytes = ModuleRecord(4, L"no_such_module.dll", ReadDataFile(L"square.x"));
    const MeshRecord first = cache_->GetMesh(withBytes, kMeshVertexSize);
    const MeshRecord second = cache_->GetMesh(withBytes, kMeshVertexSize);
    ExpectMesh(first, 4, 2, kSquareSphere);
    // Both records are still alive here, so the second buffer can't have reused the first one's
    // address: different pointers mean two separate loads.
    EXPECT_NE(first.vertexBuffer.Get(), second.vertexBuffer.Get()) << "not kept";

    // Carries no bytes, so the name is the remaining source, and it is read as a path on disk.
    ResourceRecord named(4, L"no_such_module.dll");
    named.SetName(DataPath(L"pyramid.x"));
    ExpectMesh(cache_->GetMesh(named, kMeshVertexSize), 5, 6, kPyramidSphere);

    ExpectEmpty(cache_->GetMesh(ModuleRecord(4, L"no_such_module.dll"), kMeshVertexSize), "nothing to load");
    // Here the module does map but its resource 6 is no mesh, and the record has neither bytes nor
    // a name to fall back on.
    ExpectEmpty(cache_->GetMesh(ModuleRecord(6, TestModulePath()), kMeshVertexSize), "garbage in the module");
}

}  // namespace
