// Index: [defaults] [stored tables] [manager] [stored body] [images] [other kinds]
//        [device] [saving]
#include "resources/DocResManager.h"

#include "resources/DeviceHelpers.h"
#include "resources/EffectBinaryCheck.h"
#include "resources/MeshLoading.h"
#include "stream/ModuleResources.h"
#include "stream/ResourceBuffer.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the stored tables of a document into live Direct3D objects and hands them out by link or
// key. Read fills the raw data, image sets and texture slots. A later request first tries the map
// of its own kind; effects and meshes are then made from the raw data, which is filled from a
// module when the document embeds nothing. Saving runs the other way: link data collects in the
// raw data, the register methods copy it into the stored tables, and WriteFields writes those. The
// device methods walk the same maps around a reset.
DS_DocResManager* g_docResManager = nullptr;

namespace {

// [defaults] -----------------------------------------------------------------
constexpr const wchar_t* kClassName = L"DS_DocResManager";
// Read stops early for versions 1 and 2, so the written number must be neither of them as long as
// WriteFields writes four tables.
constexpr int32_t kWrittenVersion = 3;
// The size of a render-target pair made on first request.
constexpr uint32_t kTargetSide = 512;

// Smallest stored sizes, which bound every count by the bytes that remain: a string is
// at least 4 bytes, a record at least an id, a module string, a size and a name.
constexpr uint32_t kMinString = 4;
// 4 + 4 + 4 + 4 = 16 bytes. These minimums must not exceed the smallest entry that can really be
// stored, or a valid table near the end of the data would have its count refused.
constexpr uint32_t kMinResourceRecord = 4 + kMinString + 4 + kMinString;
constexpr uint32_t kMinDataRecord = 4 + kMinString;
// Path, 8-byte stamp and the count that follows them: 4 + 8 + 4 = 16 bytes for an entry without
// records or values.
constexpr uint32_t kMinLinkEntry = kMinString + 8 + 4;
// GUID string, name, flag byte and an empty data record: 4 + 4 + 1 + 8 = 17 bytes.
constexpr uint32_t kMinMaskEntry = kMinString + kMinString + 1 + kMinDataRecord;
constexpr uint32_t kStoredFloat = 4;

using RecordList = DocResourceTables::RecordList;

// A module resource named by a link: its id is the stamp (ids beyond 16 bits name no
// resource, see FindModuleResource).
ResourceRecord ModuleRecordFor(const FileLinkKey& key)
{
    return ResourceRecord(static_cast<uint32_t>(key.stamp), key.path);
}

// [stored tables] --------------------------------------------------------------
// Path and stamp; false when they were cut.
bool ReadLinkKey(DS_IOF_Virtual& archive, FileLinkKey& key)
{
    archive.ReadString(key.path);
    archive.ReadInt64(key.stamp);
    // One test after both reads is enough: a cut in the path still shows once the stamp has been
    // read.
    return !archive.Exhausted();
}

void WriteLinkKey(DS_IOF_Virtual& archive, const FileLinkKey& key)
{
    archive.WriteString(key.path);
    archive.WriteInt64(key.stamp);
}

// Tables 1 and 3. The records read before a cut are kept; the first entry of a key wins.
void ReadRecordTable(DS_IOF_Virtual& archive, std::map<FileLinkKey, RecordList>& table)
{
    const int32_t count = archive.ReadCount(kMinLinkEntry);
    for (int32_t i = 0; i < count; ++i) {
        FileLinkKey key;
        // An entry whose key was cut is dropped whole, since its records could not be found under
        // any link.
        if (!ReadLinkKey(archive, key)) return;
        RecordList records;
        const int32_t recordCount = archive.ReadCount(kMinResourceRecord);
        for (int32_t r = 0; r < recordCount; ++r) {
            ResourceRecord record;
            // Leaves only the inner loop: the cut record is dropped, and the complete ones before
            // it are still stored below.
            if (!archive.ReadResourceRecord(record)) break;
            records.push_back(std::move(record));
        }
        table.emplace(std::move(key), std::move(records));
        // Tested after the insertion, so the entry in which the data ended is kept with the
        // records it has.
        if (archive.Exhausted()) return;
    }
}

// Mirrors ReadRecordTable field by field; a change to one needs the same change in the other. The
// map's order makes equal tables give equal bytes.
void WriteRecordTable(DS_IOF_Virtual& archive, const std::map<FileLinkKey, RecordList>& table)
{
    archive.WriteInt(static_cast<int32_t>(table.size()));
    for (const auto& [key, records] : table) {
        WriteLinkKey(archive, key);
        archive.WriteInt(static_cast<int32_t>(records.size()));
        for (const ResourceRecord& record : records) archive.WriteResourceRecord(record);
    }
}

// Table 2. A non-finite duration reads as 0.
void ReadDurationTable(DS_IOF_Virtual& archive, std::map<FileLinkKey, std::vector<float>>& table)
{
    const int32_t count = archive.ReadCount(kMinLinkEntry);
    for (int32_t i = 0; i < count; ++i) {
        FileLinkKey key;
        if (!ReadLinkKey(archive, key)) return;
        std::vector<float> values;
        const int32_t valueCount = archive.ReadCount(kStoredFloat);
        for (int32_t v = 0; v < valueCount; ++v) {
            float value = 0.0f;
            archive.ReadFloat(value);
            // Tested before the value is kept, so a float cut in its middle does not enter the
            // list.
            if (archive.Exhausted()) break;
            values.push_back(value);
        }
        table.emplace(std::move(key), std::move(values));
        if (archive.Exhausted()) return;
    }
}

void WriteDurationTable(DS_IOF_Virtual& archive, const std::map<FileLinkKey, std::vector<float>>& table)
{
    archive.WriteInt(static_cast<int32_t>(table.size()));
    for (const auto& [key, values] : table) {
        WriteLinkKey(archive, key);
        archive.WriteInt(static_cast<int32_t>(values.size()));
        for (float value : values) archive.WriteFloat(value);
    }
}

// Table 4. An entry cut anywhere is dropped.
void ReadMaskTable(DS_IOF_Virtual& archive, std::map<TextureKey, DataRecord>& table)
{
    const int32_t count = archive.ReadCount(kMinMaskEntry);
    for (int32_t i = 0; i < count; ++i) {
        TextureKey key;
        key.Read(archive);
        DataRecord file;
        archive.ReadDataRecord(file);
        // A single test covers key and file. Unlike the record tables it stands before the
        // insertion, because half an image file is of no use.
        if (archive.Exhausted()) return;
        table.emplace(std::move(key), std::move(file));
    }
}

void WriteMaskTable(DS_IOF_Virtual& archive, const std::map<TextureKey, DataRecord>& table)
{
    archive.WriteInt(static_cast<int32_t>(table.size()));
    for (const auto& [key, file] : table) {
        key.Write(archive);
        archive.WriteDataRecord(file);
    }
}

// The durations of a module image package are raw 4-byte floats; a non-finite one is 0.
std::vector<float> PackageDurations(const std::vector<uint32_t>& bits)
{
    // Starts at 0 for each entry, so a non-finite value needs only to be skipped and the list
    // keeps its length.
    std::vector<float> durations(bits.size(), 0.0f);
    for (size_t i = 0; i < bits.size(); ++i) {
        float value = 0.0f;
        // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, while
        // 0x7F800000 is infinity and leaves the entry at 0.
        std::memcpy(&value, &bits[i], sizeof value);
        if (std::isfinite(value)) durations[i] = value;
    }
    return durations;
}

}  // namespace

// [manager] ------------------------------------------------------------------
DS_DocResManager::DS_DocResManager(IDirect3DDevice9* device) : cache_(std::make_unique<TextureCache>(device))
{
    // The constructor makes the texture cache current but does not set g_docResManager; whoever
    // selects the manager does that.
    device_.Share(device);
    cache_->MakeCurrent();
}

DS_DocResManager::~DS_DocResManager()
{
    // Runs while the effects and pairs still exist. The two global pointers are cleared only when
    // they name this manager, so destroying an old one does not unhook its successor. The explicit
    // cache reset puts the cache's end before that of the tables, whatever the order of the
    // members.
    OnLostDevice();
    if (CurrentLinkSaveRecorder() == this) SetCurrentLinkSaveRecorder(nullptr);
    if (g_docResManager == this) g_docResManager = nullptr;
    cache_.reset();
}

HMODULE DS_DocResManager::ModuleOrProgram(const ds_string& path)
{
    // Win32 resource functions take a null module as the program's own executable, so a module
    // that cannot be mapped falls back to the program's resources without a separate branch.
    const ModuleLookup module = cache_->GetModule(path);
    return module.available ? module.handle : nullptr;
}

// [stored body] --------------------------------------------------------------
void DS_DocResManager::Read(DS_IOF_Virtual& archive, int32_t version)
{
    ReadRecordTable(archive, tables_.imageFrames);
    ReadDurationTable(archive, tables_.frameDurations);
    // Needs both tables above, since it looks up each link's durations. The frame records are in
    // the raw data afterwards, so the stored table can be emptied; the durations stay for the next
    // save.
    BuildStoredImageSets();
    tables_.imageFrames.clear();

    // A negative version turns into a large number, equal to neither 1 nor 2, and so reads all
    // four tables.
    const uint32_t stored = static_cast<uint32_t>(version);
    if (stored == 1) return;
    ReadRecordTable(archive, tables_.linkedFiles);
    // Must follow BuildStoredImageSets: it adds only keys that are still absent, which is how
    // image frames take precedence.
    AdoptLinkedFiles();

    if (stored == 2) return;
    ReadMaskTable(archive, tables_.masks);
    MakeMaskTextures();
    tables_.masks.clear();
}

// Every stored frame becomes a texture now; the records become the link's raw data.
void DS_DocResManager::BuildStoredImageSets()
{
    for (const auto& [key, records] : tables_.imageFrames) {
        // Assigned, not emplaced: image frames replace raw data the key may already have.
        tables_.rawData[key] = records;
        ImageSet& set = tables_.imageSets[key];
        // Reading into a manager that already has this set rebuilds its frames rather than
        // appending to them.
        set.frames.clear();
        for (const ResourceRecord& record : records) set.AddFrame(cache_->GetTexture(record));
        // Durations matter only between frames, so a set of none or one keeps what it had. From
        // two frames on they are replaced, by an empty list if the document stored none.
        if (records.size() < 2) continue;
        const auto durations = tables_.frameDurations.find(key);
        set.durations = durations != tables_.frameDurations.end() ? durations->second : std::vector<float>();
    }
}

// Linked files join the raw data, except where image frames already gave the key.
void DS_DocResManager::AdoptLinkedFiles()
{
    for (const auto& [key, records] : tables_.linkedFiles) tables_.rawData.emplace(key, records);
}

void DS_DocResManager::MakeMaskTextures()
{
    // The slots filled here are where GetRenderTarget finds its starting picture, so the masks
    // must be loaded before the first pair is requested.
    for (const auto& [key, file] : tables_.masks)
        TextureSlot(key) = cache_->LoadFromMemory(file.Data(), file.Size()).texture;
}

// The table order is the one Read expects. Image frames and masks were emptied after reading, so
// they hold only what was registered since; linked files and durations also still hold what was
// read.
void DS_DocResManager::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(kClassName);
    archive.WriteInt(kWrittenVersion);
    WriteRecordTable(archive, tables_.imageFrames);
    WriteDurationTable(archive, tables_.frameDurations);
    WriteRecordTable(archive, tables_.linkedFiles);
    WriteMaskTable(archive, tables_.masks);
}

// [images] -------------------------------------------------------------------
ImageSet& DS_DocResManager::GetImageSet(const DS_ImageFileLink& link)
{
    const FileLinkKey key = link.Key();
    // Creates the entry even for a link that resolves to nothing, so there is always a set to
    // refer to. Map nodes do not move, which keeps earlier references valid as more links arrive.
    ImageSet& set = tables_.imageSets[key];
    // Tests for frames, not for textures: a picture that failed to load still counts as one frame
    // and is not loaded again on each draw.
    if (!set.frames.empty()) return set;
    if (!link.IsModuleLink() && !key.path.empty()) return set;

    const ResourceRecord record = ModuleRecordFor(key);
    RecordList& raw = tables_.rawData[key];
    // Kept so that RegisterImageLinkForSave has a record to store; raw data already there is left
    // alone.
    if (raw.empty()) raw.push_back(record);
    set.SetSingleFrame(cache_->GetTexture(record));
    set.lastSwitch = 0.0;
    return set;
}

std::vector<ImageSet*> DS_DocResManager::GetImageSets(const std::vector<DS_ImageFileLink>& links)
{
    return SetsOf(links, &DS_DocResManager::GetImageSet);
}

ImageSet& DS_DocResManager::GetModuleImageSet(const DS_ImageFileLink& link)
{
    const FileLinkKey key = link.Key();
    ImageSet& set = tables_.imageSets[key];
    if (!set.frames.empty()) return set;

    ResourceBuffer package;
    // Each early return before the durations are set leaves the set without frames, so the next
    // request tries the package again.
    if (!package.AttachResource(ModuleOrProgram(key.path), static_cast<uint32_t>(key.stamp))) return set;
    std::vector<uint32_t> durationBits;
    if (!package.ReadUInt32Vector(durationBits)) return set;
    // Reads on from the same buffer, behind the durations, and only points to it: the package must
    // outlive the archive.
    DS_IOF_R<ResourceBuffer> archive(&package);
    const int32_t count = archive.ReadCount(kMinResourceRecord);
    if (archive.Exhausted()) return set;

    RecordList records;
    for (int32_t i = 0; i < count; ++i) {
        ResourceRecord record;
        if (!archive.ReadResourceRecord(record)) break;
        records.push_back(std::move(record));
    }
    set.durations = PackageDurations(durationBits);
    // Must come before the records are moved into the raw data on the next line.
    for (const ResourceRecord& record : records) set.AddFrame(cache_->GetTexture(record));
    tables_.rawData[key] = std::move(records);
    return set;
}

std::vector<ImageSet*> DS_DocResManager::GetModuleImageSets(const std::vector<DS_ImageFileLink>& links)
{
    return SetsOf(links, &DS_DocResManager::GetModuleImageSet);
}

// Gives one pointer per link in the order of the links; a link named twice gives the same set
// twice. The pointers stay good because the map does not move its sets.
std::vector<ImageSet*> DS_DocResManager::SetsOf(const std::vector<DS_ImageFileLink>& links, SetLookup lookup)
{
    std::vector<ImageSet*> sets;
    sets.reserve(links.size());
    for (const DS_ImageFileLink& link : links) sets.push_back(&(this->*lookup)(link));
    return sets;
}

// [other kinds] --------------------------------------------------------------
ComHolder<ID3DXEffect> DS_DocResManager::GetEffect(const DS_HLSLEffectFile& link)
{
    const FileLinkKey key = link.Key();
    ComHolder<ID3DXEffect>& slot = tables_.effects[key];
    if (slot) return slot;

    RecordList& raw = tables_.rawData[key];
    // An entry is added even when the module has nothing, and that entry is what marks the link as
    // looked up.
    if (raw.empty()) {
        // Looked up once per link: later requests do not map the module again.
        raw.push_back(ModuleRecordFor(key));
        const ResourceBytes found =
            FindModuleResource(ModuleOrProgram(key.path), MAKEINTRESOURCEW(10), raw.front().ResourceId());
        if (found) raw.front().SetData(found.data, static_cast<uint32_t>(found.size));
    }
    const ResourceRecord& source = raw.front();
    // Document bytes reach D3DX only when their structure holds together.
    if (device_ && source.Data() && IsWellFormedEffect(source.Data(), source.Size())) {
        // No defines, include handler, effect pool or error text are passed. A failure shows only
        // as an empty slot, which the next request tries to fill again from the same bytes.
        if (FAILED(D3DXCreateEffect(device_.Get(), source.Data(), source.Size(), nullptr, nullptr, 0, nullptr,
                                    slot.Receive(), nullptr)))
            slot.Reset();
    }
    return slot;
}

MeshRecord& DS_DocResManager::GetMesh(const DS_MeshFile& link, uint32_t vertexSize)
{
    const FileLinkKey key = link.Key();
    MeshRecord& mesh = tables_.meshes[key];
    // A vertex count above 0 marks a loaded mesh. The vertex size is not part of the key: a later
    // request with another size gets the mesh as first laid out.
    if (mesh.vertexCount > 0) return mesh;

    RecordList& raw = tables_.rawData[key];
    if (raw.empty()) {
        raw.push_back(ModuleRecordFor(key));
        raw.front().LoadFromModule();
    }
    const ResourceRecord& source = raw.front();
    mesh = LoadMeshFromMemory(device_.Get(), source.Data(), source.Size(), vertexSize);
    return mesh;
}

const ResourceRecord& DS_DocResManager::GetRawData(const DS_FileLink3& link)
{
    const FileLinkKey key = link.Key();
    // Searched without creating an entry, so asking for a plain file that is not embedded leaves
    // the raw data unchanged.
    const auto found = tables_.rawData.find(key);
    if (found != tables_.rawData.end() && !found->second.empty()) return found->second.front();
    if (!link.IsModuleLink()) return emptyRecord_;

    RecordList& raw = tables_.rawData[key];
    raw.push_back(ModuleRecordFor(key));
    raw.front().LoadFromModule();
    return raw.front();
}

RenderTargetPair* DS_DocResManager::GetRenderTarget(const TextureKey& key)
{
    std::unique_ptr<RenderTargetPair>& pair = tables_.renderTargets[key];
    if (pair) return pair.get();
    pair = std::make_unique<RenderTargetPair>();
    // The pair is kept whatever comes of this call, so later requests do not repeat it; the next
    // OnResetDevice does. Without a texture under the key, a null source is passed.
    pair->CreateFrom(device_.Get(), FindTexture(key), kTargetSide, kTargetSide);
    return pair.get();
}

RenderTargetPair* DS_DocResManager::GetScratchTarget(uint32_t width, uint32_t height)
{
    // Width comes first in the key: 256 x 128 and 128 x 256 are two different pairs.
    std::unique_ptr<RenderTargetPair>& pair = tables_.scratchTargets[{width, height}];
    if (pair) return pair.get();
    pair = std::make_unique<RenderTargetPair>();
    pair->Create(device_.Get(), width, height);
    return pair.get();
}

ComHolder<IDirect3DTexture9>& DS_DocResManager::TextureSlot(const TextureKey& key)
{
    return tables_.textures[key];
}

IDirect3DTexture9* DS_DocResManager::FindTexture(const TextureKey& key) const
{
    const auto found = tables_.textures.find(key);
    return found != tables_.textures.end() ? found->second.Get() : nullptr;
}

void DS_DocResManager::ForgetTextures(std::span<IDirect3DBaseTexture9* const> textures)
{
    for (auto& [key, effect] : tables_.effects) {
        D3DXEFFECT_DESC desc{};
        if (!effect || FAILED(effect->GetDesc(&desc))) continue;
        for (UINT i = 0; i < desc.Parameters; ++i) {
            const D3DXHANDLE parameter = effect->GetParameter(nullptr, i);
            D3DXPARAMETER_DESC about{};
            // Array parameters are skipped, as GetTexture reads a single one. The range test
            // relies on D3DX numbering its texture types consecutively from D3DXPT_TEXTURE to
            // D3DXPT_TEXTURECUBE.
            if (!parameter || FAILED(effect->GetParameterDesc(parameter, &about)) || about.Elements != 0 ||
                about.Type < D3DXPT_TEXTURE || about.Type > D3DXPT_TEXTURECUBE)
                continue;
            // GetTexture adds a reference. The holder lives for one pass of the loop and gives it
            // back; otherwise this search would itself keep the texture alive.
            ComHolder<IDirect3DBaseTexture9> held;
            if (FAILED(effect->GetTexture(parameter, held.Receive())) || !held) continue;
            if (std::find(textures.begin(), textures.end(), held.Get()) != textures.end())
                effect->SetTexture(parameter, nullptr);
        }
    }
}

// [device] -------------------------------------------------------------------
void DS_DocResManager::OnLostDevice()
{
    // A slot can be null, because GetEffect creates it before it knows whether the effect can be
    // made.
    for (auto& [key, effect] : tables_.effects)
        if (effect) effect->OnLostDevice();
    for (auto& [key, pair] : tables_.renderTargets)
        if (pair) pair->Release();
    for (auto& [size, pair] : tables_.scratchTargets) pair->Release();
}

void DS_DocResManager::OnResetDevice()
{
    for (auto& [key, effect] : tables_.effects)
        if (effect) effect->OnResetDevice();
    // The size comes from the pair, since its key has none, and the texture is looked up afresh
    // because the slot may have been reassigned since the pair was made. Scratch pairs take their
    // size from their key and start without a source.
    for (auto& [key, pair] : tables_.renderTargets)
        if (pair) pair->CreateFrom(device_.Get(), FindTexture(key), pair->Width(), pair->Height());
    for (auto& [size, pair] : tables_.scratchTargets) pair->Create(device_.Get(), size.first, size.second);
}

// [saving] -------------------------------------------------------------------
void DS_DocResManager::RecordLinkedFiles(const FileLinkKey& key)
{
    const auto raw = tables_.rawData.find(key);
    // Stores the raw data as it is now; registering again replaces the earlier copy, and a link
    // without raw data is passed over.
    if (raw != tables_.rawData.end()) tables_.linkedFiles[key] = raw->second;
}

void DS_DocResManager::RegisterImageLinkForSave(const DS_ImageFileLink& link)
{
    const FileLinkKey key = link.Key();
    // An empty path means the program's own resources, which the document need not carry.
    if (key.path.empty()) return;
    const auto set = tables_.imageSets.find(key);
    // Without durations, an entry stored earlier under this key stays as it was.
    if (set != tables_.imageSets.end() && !set->second.durations.empty())
        tables_.frameDurations[key] = set->second.durations;
    const auto raw = tables_.rawData.find(key);
    if (raw != tables_.rawData.end()) tables_.imageFrames[key] = raw->second;
}

void DS_DocResManager::RegisterMaskForSave(const TextureKey& key, const DataRecord& file)
{
    // Erased first: the stored key takes this key's name and flag too.
    tables_.masks.erase(key);
    tables_.masks.emplace(key, file);
}

// Changes nothing until the PNG exists. Slot and stored file are then set together, so the texture
// in use and the one a reader will load come from the same copy.
void DS_DocResManager::KeepTextureForSave(const TextureKey& key, IDirect3DTexture9* texture, uint32_t height,
                                          uint32_t width)
{
    // Height comes before width here as in this method's own parameters.
    ComHolder<IDirect3DTexture9> copy = CreateTextureCopy(device_.Get(), height, width, D3DFMT_UNKNOWN, texture);
    ComHolder<IDirect3DSurface9> level;
    if (!copy || FAILED(copy->GetSurfaceLevel(0, level.Receive()))) return;
    // The level, not the texture: Wine saves textures to memory in no format.
    ComHolder<ID3DXBuffer> file;
    if (FAILED(D3DXSaveSurfaceToFileInMemory(file.Receive(), D3DXIFF_PNG, level.Get(), nullptr, nullptr))) return;
    DataRecord record;
    record.SetData(file->GetBufferPointer(), file->GetBufferSize());
    TextureSlot(key) = copy;
    RegisterMaskForSave(key, record);
}

FileLinkKey DS_DocResManager::RecordLinkData(const FileLinkKey& link, const void* data, uint32_t size)
{
    // Keyed by the link as given: a link made from the record would take a plain file
    // a sequence number for its stamp.
    ResourceRecord record;
    if (DS_FileLink3(link).IsModuleLink()) record = ModuleRecordFor(link);
    else record.SetName(link.path);
    record.SetData(data, size);
    RecordList& raw = tables_.rawData[link];
    // Existing raw data wins, and GetEffect, GetMesh and GetRawData leave a record for a module
    // link even when they find no bytes. To take effect, this must run before the first lookup of
    // the link.
    if (raw.empty()) raw.push_back(std::move(record));
    return link;
}

FileLinkKey DS_DocResManager::RecordRawData(const ResourceRecord& record)
{
    // The key is derived from the record, so the caller needs the returned one to find the data
    // again.
    const FileLinkKey key = DS_FileLink3(record).Key();
    RecordList& raw = tables_.rawData[key];
    if (raw.empty()) raw.push_back(record);
    return key;
}

DS_ImageFileLink DS_DocResManager::LinkFromRecord(const ResourceRecord& record)
{
    const DS_ImageFileLink link{DS_FileLink3(record)};
    const FileLinkKey key = link.Key();
    RecordList& raw = tables_.rawData[key];
    if (raw.empty()) raw.push_back(record);
    // The set takes the new record's texture on each call, whereas the raw data keeps the first
    // record given for the key.
    tables_.imageSets[key].SetSingleFrame(cache_->GetTexture(record));
    return link;
}

DS_ImageFileLink DS_DocResManager::LinkFromRecordList(const std::vector<ResourceRecord>& records,
                                                      const std::vector<float>& durations)
{
    // The link is made from the first record, so an empty list has none to offer and gives a
    // default link.
    if (records.empty()) return DS_ImageFileLink();
    return LinkImageFrames(DS_FileLink3(records.front()).Key(), records, durations);
}

DS_ImageFileLink DS_DocResManager::LinkImageFrames(const FileLinkKey& link, const std::vector<ResourceRecord>& frames,
                                                   const std::vector<float>& durations)
{
    ImageSet& set = tables_.imageSets[link];
    // A second call for the same link changes nothing; without this test its frames would be added
    // twice.
    if (set.frames.empty()) {
        RecordList& raw = tables_.rawData[link];
        for (const ResourceRecord& frame : frames) {
            set.AddFrame(cache_->GetTexture(frame));
            // Filled in step with the set, so the saved records rebuild the frames in the same
            // order and match their durations.
            raw.push_back(frame);
        }
        set.durations = durations;
    }
    return DS_ImageFileLink(DS_FileLink3(link));
}

DS_ImageFileLink DS_DocResManager::LinkFromFile(float duration, const ds_string& path)
{
    const DS_ImageFileLink link{DS_FileLink3(path)};
    // For a plain file that is not embedded this only creates an empty set, on which the duration
    // can be kept.
    ImageSet& set = GetImageSet(link);
    if (duration > 0.0f) {
        // Makes room only when there is no entry yet. With stored durations of 1 and 2 seconds, a
        // duration of 0.5 gives 0.5 and 2.
        if (set.durations.empty()) set.durations.resize(1);
        set.durations.front() = duration;
    }
    return link;
}
