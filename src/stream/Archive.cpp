/*
 * Turns a stored document's bytes into field values, one typed read after another on a shared
 * ResourceBuffer cursor, so calls must follow the stored order. Strings are the common building
 * block: ReadWideString decodes them for the archive and for the names and module paths inside
 * records, and GUIDs travel as string text. String and record sizes taken from the document go
 * through Reserve before memory is allocated for them.
 */
#include "stream/Archive.h"

#include "stream/Records.h"
#include "stream/ResourceBuffer.h"

#include <cmath>
#include <cwchar>
#include <vector>

static_assert(sizeof(wchar_t) == 2, "stored strings are UTF-16 units");

// Without a buffer to measure against, the element size is ignored and only negative counts are
// clamped; a failed read leaves 0.
int32_t DS_IOF_Virtual::ReadCount(uint32_t)
{
    int32_t count = 0;
    ReadInt(count);
    return count < 0 ? 0 : count;
}

int32_t ReadClassHeader(DS_IOF_Virtual& archive)
{
    ds_string className;
    int32_t version = 0;
    archive.ReadString(className);
    archive.ReadInt(version);
    return version;
}

bool ReadWideString(ResourceBuffer& buffer, ds_string& destination)
{
    uint8_t shortLength = 0;
    // The three marker bytes are skipped without being compared.
    if (!buffer.Skip(3) || !buffer.ReadValue(shortLength)) return false;
    uint32_t length = shortLength;
    // Each escape widens the length: 300 units are stored as FF, then the uint16 0x012C; 70000
    // units as FF, FFFF, then the uint32.
    if (shortLength == 0xFF) {
        uint16_t midLength = 0;
        if (!buffer.ReadValue(midLength)) return false;
        length = midLength;
        if (midLength == 0xFFFF && !buffer.ReadValue(length)) return false;
    }
    if (length == 0) return true;

    // Check the whole size before allocating: a hostile length fails here.
    const uint64_t bytes = static_cast<uint64_t>(length) * sizeof(wchar_t);
    if (!buffer.Reserve(bytes)) return false;
    // The extra zero unit ends the text for wcslen even when the stored units hold no zero.
    std::vector<wchar_t> units(static_cast<size_t>(length) + 1, L'\0');
    buffer.Read(units.data(), bytes);
    destination.assign(units.data(), std::wcslen(units.data()));
    return true;
}

void WriteGuid(DS_IOF_Virtual& archive, const GUID& guid)
{
    // Room for the 38 characters and the terminating zero.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    archive.WriteString(text);
}

bool ReadGuid(DS_IOF_Virtual& archive, GUID& guid)
{
    ds_string text;
    if (!archive.ReadString(text)) return false;
    // Only the braced 38-character form is converted: CLSIDFromString would look
    // other texts up as ProgIDs in the registry.
    GUID parsed = GUID_NULL;
    // The size test comes first, so front() is never called on an empty text.
    if (text.size() != 38 || text.front() != L'{' || FAILED(CLSIDFromString(text.c_str(), &parsed)))
        parsed = GUID_NULL;
    guid = parsed;
    return true;
}

// ---------------------------------------------------------------------------
// DS_IOF_R<ResourceBuffer>

bool DS_IOF_R<ResourceBuffer>::ReadString(ds_string& value) { return ReadWideString(*buffer_, value); }
bool DS_IOF_R<ResourceBuffer>::ReadInt64(int64_t& value) { return buffer_->ReadValue(value); }
bool DS_IOF_R<ResourceBuffer>::ReadInt(int32_t& value) { return buffer_->ReadValue(value); }
bool DS_IOF_R<ResourceBuffer>::ReadUInt(uint32_t& value) { return buffer_->ReadValue(value); }
bool DS_IOF_R<ResourceBuffer>::ReadLong(long& value) { return buffer_->ReadValue(value); }
bool DS_IOF_R<ResourceBuffer>::ReadShort(int16_t& value) { return buffer_->ReadValue(value); }
bool DS_IOF_R<ResourceBuffer>::ReadChar(char& value) { return buffer_->ReadValue(value); }

bool DS_IOF_R<ResourceBuffer>::ReadBool(bool& value)
{
    uint8_t byte = 0;
    if (!buffer_->ReadValue(byte)) return false;
    value = byte != 0;
    return true;
}

bool DS_IOF_R<ResourceBuffer>::ReadFloat(float& value)
{
    float stored = 0.0f;
    // A false result may mean NaN or infinity as well as missing bytes; in the first case the
    // cursor has moved on and reading can continue.
    if (!buffer_->ReadValue(stored) || !std::isfinite(stored)) return false;
    value = stored;
    return true;
}

bool DS_IOF_R<ResourceBuffer>::ReadPoint(POINT& value)
{
    // Both coordinates are read in one step, so a cut document cannot change x alone.
    int32_t xy[2] = {};
    if (!buffer_->Read(xy, sizeof xy)) return false;
    value.x = xy[0];
    value.y = xy[1];
    return true;
}

// uint32 size, size raw bytes, string name. A size beyond what remains ends the
// document before anything is allocated; what was read before it is kept.
bool DS_IOF_R<ResourceBuffer>::ReadRecordBody(DataRecord& record)
{
    uint32_t size = 0;
    if (!buffer_->ReadValue(size) || !buffer_->Reserve(size)) return false;
    std::vector<uint8_t> bytes(size);
    if (size != 0) buffer_->Read(bytes.data(), size);
    // The bytes go in before the name is read, so a cut name still leaves the new bytes. Going
    // through DataRecordAccess also avoids SetName, which would clear them.
    DataRecordAccess::Bytes(record) = std::move(bytes);
    return ReadWideString(*buffer_, DataRecordAccess::Name(record));
}

bool DS_IOF_R<ResourceBuffer>::ReadDataRecord(DataRecord& record) { return ReadRecordBody(record); }

bool DS_IOF_R<ResourceBuffer>::ReadResourceRecord(ResourceRecord& record)
{
    // The && chain keeps the stored order, id, module path, body, and stops at the first failure
    // with earlier fields already set.
    return buffer_->ReadValue(DataRecordAccess::ResourceId(record)) &&
           ReadWideString(*buffer_, DataRecordAccess::ModulePath(record)) && ReadRecordBody(record);
}

int32_t DS_IOF_R<ResourceBuffer>::ReadCount(uint32_t elementSize) { return buffer_->ReadCount(elementSize); }
bool DS_IOF_R<ResourceBuffer>::Exhausted() const { return buffer_->Exhausted(); }
void DS_IOF_R<ResourceBuffer>::RefuseDocument() { buffer_->Refuse(); }
bool DS_IOF_R<ResourceBuffer>::Refused() const { return buffer_->Refused(); }
