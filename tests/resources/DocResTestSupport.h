// Stored manager bodies for the resource-manager tests, and a fixture that owns a
// manager on a real device.
#pragma once

#include "ResourceTestSupport.h"

#include "resources/DocResManager.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <memory>
#include <string>
#include <vector>

// One stored record (uint32 id, string module, uint32 size, bytes, string name).
inline ByteBuilder& StoredRecord(ByteBuilder& b, uint32_t id, const std::wstring& module,
                                 const std::vector<uint8_t>& bytes, const std::wstring& name)
{
    return b.U32(id).Str(module).U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes).Str(name);
}

// A table-1/3 entry header: path, stamp, record count (records follow).
inline ByteBuilder& EntryHeader(ByteBuilder& b, const std::wstring& path, int64_t stamp, int32_t records)
{
    return b.Str(path).I64(stamp).I32(records);
}

// A table-1/3 entry of embedded files named `name` with `bytes` each (id 0, no module).
inline ByteBuilder& NamedEntry(ByteBuilder& b, const std::wstring& path, int64_t stamp,
                               const std::vector<std::vector<uint8_t>>& files)
{
    EntryHeader(b, path, stamp, static_cast<int32_t>(files.size()));
    for (const auto& bytes : files) StoredRecord(b, 0, L"", bytes, path);
    return b;
}

// The 38-character text of `guid`, as WriteGuid stores it.
inline std::wstring GuidText(const GUID& guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

class ManagerFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        manager_ = std::make_unique<DS_DocResManager>(device_.Get());
    }
    void TearDown() override
    {
        manager_.reset();
        DeviceFixture::TearDown();
    }

    // A new manager that has read `body` as stored with `version`.
    void ReadBody(const std::vector<uint8_t>& body, int32_t version)
    {
        manager_ = std::make_unique<DS_DocResManager>(device_.Get());
        StoredReader stored(body);
        manager_->Read(stored.archive, version);
    }

    // Draws `texture` over the back buffer and checks its centre.
    ::testing::AssertionResult ShowsColour(IDirect3DTexture9* texture, Rgba colour)
    {
        if (!texture) return ::testing::AssertionFailure() << "no texture";
        DrawFullScreen(device_.Get(), texture, kWidth, kHeight);
        return ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, colour, 3);
    }

    const DocResourceTables& Tables() const { return manager_->Tables(); }

    std::unique_ptr<DS_DocResManager> manager_;
};

inline DS_ImageFileLink ImageLink(const std::wstring& path, int64_t stamp)
{
    return DS_ImageFileLink(DS_FileLink3(FileLinkKey{path, stamp}));
}
