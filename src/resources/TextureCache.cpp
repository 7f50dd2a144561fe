// Index: [globals] [defaults] [textures] [modules] [meshes]
#include "resources/TextureCache.h"

#include "resources/MeshLoading.h"
#include "resources/TextureLoading.h"
#include "stream/ModuleResources.h"

// [globals] ------------------------------------------------------------------------
TextureCache* g_textureCache = nullptr;

namespace {

// [defaults] -----------------------------------------------------------------------
// The program's own picture behind GetProgramTexture (the mirrored lake's source).
constexpr uint32_t kProgramTextureId = 2;
// The size reported for a picture of a module that cannot be mapped, while the
// record's own bytes give none.
constexpr uint32_t kUnloadableWidth = 800;
constexpr uint32_t kUnloadableHeight = 600;

void SetFromLoad(ImageTexture& entry, const TextureLoad& load)
{
    entry.Set(load.info, load.texture.Get());
}

}  // namespace

TextureCache::TextureCache(IDirect3DDevice9* device)
{
    device_.Share(device);
}

TextureCache::~TextureCache()
{
    if (g_textureCache == this) g_textureCache = nullptr;
}

void TextureCache::MakeCurrent()
{
    g_textureCache = this;
}

// [textures] -----------------------------------------------------------------------
ImageTexture TextureCache::GetTexture(const ResourceRecord& record)
{
    if (!record.Name().empty()) {
        if (record.Data()) return LoadFromMemory(record.Data(), record.Size());
        return LoadFromFile(record);
    }
    const ModuleLookup module = GetModule(record.ModulePath());
    if (module.available) return TextureFromModule(module.handle, record);
    return TextureFromRecordBytes(record);
}

// The module's own resource first (kept per module and id), then the bytes the record
// carries: those are this record's alone, so they are never kept under the module's
// key, where another record of the same id would find them.
ImageTexture TextureCache::TextureFromModule(HMODULE module, const ResourceRecord& record)
{
    ImageTexture& entry = moduleResources_[{module, record.ResourceId()}];
    if (entry.texture) return entry;
    const TextureLoad load = LoadModuleResourceTexture(device_.Get(), module, record.ResourceId());
    if (load.Succeeded()) {
        SetFromLoad(entry, load);
        return entry;
    }
    SetFromLoad(entry, load);
    if (!record.Data()) return entry;
    return LoadFromMemory(record.Data(), record.Size());
}

// A module that cannot be mapped: the record's bytes, reported as 800 x 600 while
// they give no picture.
ImageTexture TextureCache::TextureFromRecordBytes(const ResourceRecord& record)
{
    ImageTexture& entry = unloadableModules_[{record.ModulePath(), record.ResourceId()}];
    if (entry.texture) return entry;
    const TextureLoad load = CreateTextureFromMemory(device_.Get(), record.Data(), record.Size());
    if (load.Succeeded())
        SetFromLoad(entry, load);
    else
        entry.SetSize(kUnloadableWidth, kUnloadableHeight);
    return entry;
}

ComHolder<IDirect3DTexture9> TextureCache::GetProgramTexture()
{
    ComHolder<IDirect3DTexture9>& slot = programTextures_[kProgramTextureId];
    if (!slot) slot = LoadProgramResourceTexture(device_.Get(), kProgramTextureId, true).texture;
    return slot;
}

ImageTexture TextureCache::LoadFromFile(const ResourceRecord& record)
{
    ImageTexture& entry = files_[record.Name()];
    if (!entry.texture) SetFromLoad(entry, LoadTextureFromFile(device_.Get(), record.Name()));
    return entry;
}

ImageTexture TextureCache::LoadFromMemory(const void* bytes, size_t size)
{
    if (!bytes || size == 0) return {};
    std::string key(static_cast<const char*>(bytes), size);
    const auto kept = embedded_.find(key);
    if (kept != embedded_.end()) return kept->second;
    ImageTexture result;
    SetFromLoad(result, CreateTextureFromMemory(device_.Get(), bytes, size));
    if (result.texture) embedded_.emplace(std::move(key), result);
    return result;
}

// [modules] ------------------------------------------------------------------------
ModuleLookup TextureCache::GetModule(const std::wstring& path)
{
    const auto found = modules_.find(path);
    if (found != modules_.end()) return {true, found->second};
    if (path.empty()) {
        modules_.emplace(path, nullptr);
        return {true, nullptr};
    }
    HMODULE module = LoadDataModule(path);
    if (!module) return {};
    modules_.emplace(path, module);
    return {true, module};
}

// [meshes] -------------------------------------------------------------------------
MeshRecord TextureCache::GetMesh(const ResourceRecord& record, uint32_t vertexSize)
{
    // A record's bytes are its own mesh: loaded from them, never kept under a key that
    // another record (of the same name and id, or of none) would share.
    if (record.Data()) return LoadMeshFromMemory(device_.Get(), record.Data(), record.Size(), vertexSize);
    const ModuleLookup module = GetModule(record.ModulePath());
    if (!module.available) return LoadMeshFromFile(device_.Get(), record.Name(), vertexSize);
    const MeshKey key{record.ModulePath(), record.ResourceId()};
    if (const auto cached = meshes_.find(key); cached != meshes_.end() && !cached->second.Empty()) return cached->second;
    MeshRecord loaded = LoadMeshFromModule(device_.Get(), module.handle, record.ResourceId(), vertexSize);
    return meshes_.insert_or_assign(key, std::move(loaded)).first->second;
}
