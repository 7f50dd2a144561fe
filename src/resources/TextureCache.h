// TextureCache: turns embedded files, program resources, module resources and files
// into textures and meshes, and keeps them so that each source is loaded once.
//
// Owner: the document resource manager, one cache per manager, constructed with the
// device the manager draws on. The manager makes its cache current (MakeCurrent) when
// it is created; g_textureCache is then what every texture lookup goes through.
// Destroying the cache releases every texture and mesh buffer it holds; the modules it
// mapped stay mapped for the life of the process. Single thread; nothing is locked.
//
// Lookups never fail loudly: a source that cannot be loaded gives an entry without a
// texture (or an empty mesh record), and the next request tries again where noted.
#pragma once

#include "common/ComHolder.h"
#include "resources/ImageTexture.h"
#include "resources/MeshRecord.h"
#include "stream/Records.h"

#include <windows.h>
#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

struct ModuleLookup {
    bool available = false;
    HMODULE handle = nullptr;  // null with `available`: the program's own resources
};

class TextureCache {
public:
    // `device` (a reference is held) is what every texture and mesh is created on.
    explicit TextureCache(IDirect3DDevice9* device);
    // Clears g_textureCache when it points at this cache, so it never dangles.
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Makes this the cache g_textureCache names (the most recently created manager's).
    void MakeCurrent();

    // The texture for what `record` carries (a new reference for the caller):
    // - a name and bytes: decoded from the bytes once per distinct picture
    //   (LoadFromMemory);
    // - a name and no bytes: the named file, loaded once (retried while it fails);
    // - no name: resource "DDS" ResourceId() of ModulePath() (empty: the program),
    //   loaded once per (module, id), else decoded from the record's own bytes (not
    //   kept: another record of that id may carry other bytes). When
    //   the module cannot be mapped the record's bytes are decoded, once per
    //   (module path, id); without bytes that gives {no texture, 800, 600, 0.75}.
    ImageTexture GetTexture(const ResourceRecord& record);

    // The program's own "DDS" resource 2 with a full mipmap chain, loaded once (a new
    // reference); null when it cannot be loaded (tried again at the next request).
    ComHolder<IDirect3DTexture9> GetProgramTexture();

    // The file named by `record`, loaded once; retried while it has no texture.
    ImageTexture LoadFromFile(const ResourceRecord& record);

    // The texture of a picture file's bytes: decoded once per distinct content and
    // kept, so a picture embedded under several links (each slide stores its own copy)
    // is one texture. Nothing here writes into a picture's texture, so sharing it shows
    // the same pixels. A failure gives {no texture, 0, 0, 1.0} and is not kept.
    ImageTexture LoadFromMemory(const void* bytes, size_t size);

    // The module mapped (as data only) for `path`: an empty path is the program itself;
    // a module that cannot be mapped is not remembered, so the next request retries.
    ModuleLookup GetModule(const std::wstring& path);

    // The mesh of `record` (a copy holding its own references), laid out with
    // `vertexSize` bytes per vertex (always kMeshVertexSize): a record with bytes
    // loads from its bytes, not kept; else an available module's "DDS" resource, kept
    // per (module path, id) (a failed load is tried again at the next request); else
    // the file the record names, not kept. A failed load gives an empty record.
    MeshRecord GetMesh(const ResourceRecord& record, uint32_t vertexSize);

    IDirect3DDevice9* Device() const { return device_.Get(); }

private:
    using PathAndId = std::pair<std::wstring, uint32_t>;
    using ModuleAndId = std::pair<HMODULE, uint32_t>;
    // Only module meshes are kept: records with bytes or file names are loaded anew.
    using MeshKey = PathAndId;

    ImageTexture TextureFromModule(HMODULE module, const ResourceRecord& record);
    ImageTexture TextureFromRecordBytes(const ResourceRecord& record);

    ComHolder<IDirect3DDevice9> device_;
    std::map<uint32_t, ComHolder<IDirect3DTexture9>> programTextures_;
    std::map<std::wstring, ImageTexture> files_;
    std::unordered_map<std::string, ImageTexture> embedded_;  // by the encoded bytes
    std::map<ModuleAndId, ImageTexture> moduleResources_;
    std::map<PathAndId, ImageTexture> unloadableModules_;
    std::map<MeshKey, MeshRecord> meshes_;
    std::map<std::wstring, HMODULE> modules_;
};

// The cache of the most recently created resource manager; null before the first and
// after that cache is destroyed.
extern TextureCache* g_textureCache;
