// DS_DocResManager: the scene document's store of embedded files and the cache of the
// Direct3D objects made from them. Every object fetches its textures, effects, meshes,
// sound data and render targets here, by file link or by TextureKey.
//
// Ownership: one manager per render unit, read with the unit's document and kept for
// the life of its scene; constructed with the unit's device, on which everything it
// makes lives. It owns a TextureCache and makes that cache g_textureCache when it is
// created. Single thread; nothing is locked.
//
// Lookups never fail loudly. A link that resolves to nothing gives an empty image set,
// a one-frame set without texture, a null effect, an empty mesh record or a record
// without bytes, and the show goes on without it. References returned to sets, meshes,
// records, pairs and slots stay valid for the life of the manager.
//
// Device loss: the host calls OnLostDevice before IDirect3DDevice9::Reset and
// OnResetDevice after it succeeds. The manager's render-target pairs (default pool) are
// then released and re-created, so they never make a reset fail.
//
// Stored body (after the class name "DS_DocResManager" and an int32 version):
//   1 image frames     int32 count; per entry: string path, int64 stamp, int32 record
//                      count, that many ResourceRecords                  (all versions)
//   2 frame durations  int32 count; per entry: string path, int64 stamp, int32 value
//                      count, that many floats                           (all versions)
//   3 linked files     as table 1                                        (not version 1)
//   4 masks            int32 count; per entry: GUID string, string name, bool flag,
//                      DataRecord                                     (not versions 1, 2)
// Version 1 ends after table 2, version 2 after table 3; any other version (0, 4, -1)
// reads all four. Entries are written in key order, version 3 with all four tables.
// When a table repeats a key, the first entry read wins.
//
// Index: [tables] [manager] [stored body] [images] [other kinds] [device] [saving]
#pragma once

#include "common/ComHolder.h"
#include "document/FileLink.h"
#include "resources/ImageSet.h"
#include "resources/MeshRecord.h"
#include "resources/RenderTargetPair.h"
#include "resources/TextureCache.h"
#include "resources/TextureKey.h"
#include "stream/IOF_Item.h"
#include "stream/Records.h"

#include <d3d9.h>
#include <d3dx9effect.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// [tables] -------------------------------------------------------------------
struct DocResourceTables {
    using RecordList = std::vector<ResourceRecord>;

    // Stored copies of non-image linked files (effects, meshes, sounds): read from the
    // body, and filled by link writers for saving.
    std::map<FileLinkKey, RecordList> linkedFiles;
    // Stored frames of image links: emptied once read, refilled by image-link writers.
    std::map<FileLinkKey, RecordList> imageFrames;
    // Per-frame display times (seconds) of image links with more than one frame.
    std::map<FileLinkKey, std::vector<float>> frameDurations;
    // Image files of generated textures: emptied once read, refilled by their owners.
    std::map<TextureKey, DataRecord> masks;

    std::map<FileLinkKey, ImageSet> imageSets;
    std::map<FileLinkKey, MeshRecord> meshes;
    std::map<TextureKey, std::unique_ptr<RenderTargetPair>> renderTargets;
    // Scratch pairs by (width, height): one per size, shared by every owner that uses
    // one only within its own draw.
    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<RenderTargetPair>> scratchTargets;
    std::map<FileLinkKey, ComHolder<ID3DXEffect>> effects;
    // The bytes of every embedded file, by link.
    std::map<FileLinkKey, RecordList> rawData;
    // Generated textures (masks, bump maps, text).
    std::map<TextureKey, ComHolder<IDirect3DTexture9>> textures;
};

// [manager] ------------------------------------------------------------------
class DS_DocResManager final : public DS_IOF_Item, public LinkSaveRecorder {
public:
    // Empty tables and a texture cache on `device` (a reference is held), made current.
    explicit DS_DocResManager(IDirect3DDevice9* device);
    // OnLostDevice, then the cache, the pairs and the tables go. Stops being the link
    // writers' recorder when it is.
    ~DS_DocResManager() override;
    DS_DocResManager(const DS_DocResManager&) = delete;
    DS_DocResManager& operator=(const DS_DocResManager&) = delete;

    // [stored body]
    // Reads the body after the class name and version. A document cut short keeps what
    // was read; counts beyond the remaining bytes end the reading; pictures that do not
    // decode give frames without texture.
    void Read(DS_IOF_Virtual& archive, int32_t version);
    void Write(DS_IOF_Virtual& archive) const override { WriteFields(archive); }
    // Class name, version 3 and the four tables.
    void WriteFields(DS_IOF_Virtual& archive) const;

    // [images]
    // The set of an image link, kept by the manager. A set with frames is returned as it
    // is (even when its only frame has no texture). Otherwise a module link or an empty
    // path loads the module's "DDS" resource (id = stamp) as one frame, else the
    // program's own; the link of a plain file the document does not embed gets no frames.
    ImageSet& GetImageSet(const DS_ImageFileLink& link);
    std::vector<ImageSet*> GetImageSets(const std::vector<DS_ImageFileLink>& links);
    // An animated-image package, whatever the link's extension: uint32 duration count,
    // the durations, int32 record count, ResourceRecords, read from the module's "DDS"
    // resource (id = stamp; the program's own when the module cannot be mapped). A
    // missing resource or a package cut before its records leaves the set empty.
    ImageSet& GetModuleImageSet(const DS_ImageFileLink& link);
    std::vector<ImageSet*> GetModuleImageSets(const std::vector<DS_ImageFileLink>& links);

    // [other kinds]
    // The compiled effect (a new reference), made from the embedded bytes or, when the
    // document embeds none, from the module's RT_RCDATA resource (looked up once per
    // link). Null when none can be made; tried again at the next request.
    ComHolder<ID3DXEffect> GetEffect(const DS_HLSLEffectFile& link);
    // The mesh from the embedded bytes or the module's "DDS" resource, laid out with
    // `vertexSize` bytes per vertex (always kMeshVertexSize). Empty when it cannot be
    // loaded; tried again at the next request.
    MeshRecord& GetMesh(const DS_MeshFile& link, uint32_t vertexSize);
    // The first embedded record of the link (WAV data). A module link the document does
    // not embed is looked up in its module; otherwise, or when nothing is found, the
    // record has no bytes.
    const ResourceRecord& GetRawData(const DS_FileLink3& link);
    // The pair kept under `key`, created at 512 x 512 from the texture kept under the
    // same key on first request. Owned by the manager.
    RenderTargetPair* GetRenderTarget(const TextureKey& key);
    // The scratch pair of width x height, created at the first request of that size and
    // shared by every caller asking for it. Only for drawing whose result is used before
    // the draw that made it returns (a particle mask is drawn and composed within its
    // generator's draw): nothing in it outlives that draw, so sharing shows the same
    // pixels as a pair per owner, at one pair's memory. Owned by the manager; released
    // and restored with the device like every pair.
    RenderTargetPair* GetScratchTarget(uint32_t width, uint32_t height);
    // The texture slot of `key` (created empty). Assigning a holder to it releases the
    // previous texture; the slot keeps its own reference.
    ComHolder<IDirect3DTexture9>& TextureSlot(const TextureKey& key);
    // The texture kept under `key`, or null; creates no slot.
    IDirect3DTexture9* FindTexture(const TextureKey& key) const;

    // Every kept effect's texture parameters that hold one of `textures` are set to
    // null. An effect keeps a reference to each texture set into it; an owner letting a
    // default-pool texture go (a slide's composition at its end) calls this first, so
    // the texture goes with it rather than living on in an effect until that effect's
    // next draw.
    void ForgetTextures(std::span<IDirect3DBaseTexture9* const> textures);

    // [device]
    // Before a device reset: every effect's OnLostDevice, then every pair's textures
    // released. Safe to call more than once.
    void OnLostDevice();
    // After a reset (the host's ready step only): every effect's OnResetDevice, then every
    // pair re-created at its own size from the texture kept under its key.
    void OnResetDevice();

    // [saving] (writers never run in the player)
    void RecordLinkedFiles(const FileLinkKey& key) override;
    void RegisterImageLinkForSave(const DS_ImageFileLink& link) override;
    // Owners of generated textures store the image file to save under their key.
    void RegisterMaskForSave(const TextureKey& key, const DataRecord& file);
    // A copy of `texture` resampled to width x height (its format kept) goes into the
    // slot of `key` and, as a PNG of its level 0, among the generated textures the
    // document saves under that key. Nothing without a texture or when a step fails.
    void KeepTextureForSave(const TextureKey& key, IDirect3DTexture9* texture, uint32_t height, uint32_t width);
    // Links for documents of an old sprite format: the record (or records, with their
    // durations) become the link's image set and raw data.
    DS_ImageFileLink LinkFromRecord(const ResourceRecord& record);
    DS_ImageFileLink LinkFromRecordList(const std::vector<ResourceRecord>& records, const std::vector<float>& durations);
    // The frames (picture files as named records with bytes) and their durations become
    // the image set and raw data of `link` itself, unless its set has frames already. The
    // link's image writer then stores them among the document's image frames, which the
    // reader turns into the set of that key: a plain file's path and stamp (GetImageSet)
    // or a module link (a package GetModuleImageSet answers without the module).
    DS_ImageFileLink LinkImageFrames(const FileLinkKey& link, const std::vector<ResourceRecord>& frames,
                                     const std::vector<float>& durations);
    // Keeps `record` as the raw data (a sound, say) of the link made from it, so that the
    // link's writer saves it with the document; answers that link's key.
    FileLinkKey RecordRawData(const ResourceRecord& record);
    // Keeps the bytes of the file `link` names (a compiled effect, say) as its raw data,
    // under exactly its path and stamp, where the reader looks them up; the link's writer
    // then stores them among the document's linked files. A module link keeps a nameless
    // record of its resource (id = stamp), a plain file's link a record named by its
    // path. Raw data the link already has is kept. Answers the link's key.
    FileLinkKey RecordLinkData(const FileLinkKey& link, const void* data, uint32_t size);
    // A link to a file of the authoring machine; a duration above 0 becomes its first
    // frame's duration.
    DS_ImageFileLink LinkFromFile(float duration, const ds_string& path);

    const DocResourceTables& Tables() const { return tables_; }
    TextureCache& Cache() { return *cache_; }
    IDirect3DDevice9* Device() const { return device_.Get(); }

private:
    using SetLookup = ImageSet& (DS_DocResManager::*)(const DS_ImageFileLink&);
    std::vector<ImageSet*> SetsOf(const std::vector<DS_ImageFileLink>& links, SetLookup lookup);
    void BuildStoredImageSets();
    void AdoptLinkedFiles();
    void MakeMaskTextures();
    // The module mapped for `path`, or null (the program's own resources) when it cannot be.
    HMODULE ModuleOrProgram(const ds_string& path);

    ComHolder<IDirect3DDevice9> device_;
    DocResourceTables tables_;
    // Declared last: destroyed first, as the manager's destruction requires.
    std::unique_ptr<TextureCache> cache_;
    // What GetRawData answers for a link without embedded data.
    const ResourceRecord emptyRecord_;
};

// The resource manager of the current render unit: set when its document loads and when
// the host selects the unit. Every resource lookup of the scene goes through it.
extern DS_DocResManager* g_docResManager;
