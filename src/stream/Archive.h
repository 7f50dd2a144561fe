// The archive interface every stored class reads (and, in the authoring tools,
// writes) its fields through, and the player's one implementation, which reads a
// document from memory.
//
// Stored form: little-endian, unpadded; strings as FF FE FF, a length byte (0xFF
// escapes to a uint16, 0xFFFF to a uint32) and that many UTF-16LE units.
//
// Reads answer true when they stored a value. A read that found its bytes missing
// leaves its destination unchanged (the document was cut short); a float that is
// NaN or infinite is consumed but not stored, so the field keeps its default.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

using ds_string = std::wstring;

class DataRecord;
class ResourceRecord;
class ResourceBuffer;

static_assert(sizeof(long) == 4, "stored longs are 4 bytes; Windows keeps long at 32 bits");

class DS_IOF_Virtual {
public:
    virtual ~DS_IOF_Virtual() = default;

    // Writes mirror the reads below, slot for slot. The player writes nothing.
    virtual void WriteResourceRecord(const ResourceRecord&) {}
    virtual void WriteDataRecord(const DataRecord&) {}
    virtual void WriteString(const ds_string&) {}
    virtual void WriteInt64(const int64_t&) {}
    virtual void WriteFloat(const float&) {}
    virtual void WritePoint(const POINT&) {}
    virtual void WriteInt(const int32_t&) {}
    virtual void WriteShort(const int16_t&) {}
    virtual void WriteUInt(const uint32_t&) {}
    virtual void WriteChar(const char&) {}
    virtual void WriteBool(const bool&) {}
    virtual void WriteLong(const long&) {}

    virtual bool ReadResourceRecord(ResourceRecord&) = 0;
    virtual bool ReadDataRecord(DataRecord&) = 0;
    virtual bool ReadString(ds_string&) = 0;
    virtual bool ReadInt64(int64_t&) = 0;
    virtual bool ReadFloat(float&) = 0;
    virtual bool ReadPoint(POINT&) = 0;
    virtual bool ReadInt(int32_t&) = 0;
    virtual bool ReadShort(int16_t&) = 0;
    virtual bool ReadUInt(uint32_t&) = 0;
    virtual bool ReadChar(char&) = 0;
    virtual bool ReadBool(bool&) = 0;
    virtual bool ReadLong(long&) = 0;

    // An int32 element count whose elements take at least `elementSize` stored bytes:
    // negative counts are 0, and a count that cannot fit in what remains is 0 and
    // ends the document. Container readers set their count from this.
    virtual int32_t ReadCount(uint32_t elementSize);

    // True once a read found its bytes missing: list readers stop and append nothing.
    virtual bool Exhausted() const { return false; }
    // Ends reading for good: the rest of the document cannot be located.
    virtual void RefuseDocument() {}
    virtual bool Refused() const { return false; }
};

// Reads the header of an object stored at a fixed place (or of a base part): the class
// name, which is not compared, and the int32 version, which is answered (0 when it could
// not be read).
int32_t ReadClassHeader(DS_IOF_Virtual& archive);

// Reads one stored string at the buffer's cursor. A stored length of 0 leaves
// `destination` unchanged; a stored zero unit cuts the string short.
bool ReadWideString(ResourceBuffer& buffer, ds_string& destination);

// A GUID is stored as its 38-character text ("{XXXXXXXX-XXXX-...}") in a string.
void WriteGuid(DS_IOF_Virtual& archive, const GUID& guid);
// Keeps `guid` when nothing could be read; stores GUID_NULL when the text is not a GUID.
bool ReadGuid(DS_IOF_Virtual& archive, GUID& guid);

template <class Source>
class DS_IOF_R;

// The player's archive: reads from a ResourceBuffer (not owned).
template <>
class DS_IOF_R<ResourceBuffer> final : public DS_IOF_Virtual {
public:
    explicit DS_IOF_R(ResourceBuffer* buffer) : buffer_(buffer) {}

    bool ReadResourceRecord(ResourceRecord& record) override;
    bool ReadDataRecord(DataRecord& record) override;
    bool ReadString(ds_string& value) override;
    bool ReadInt64(int64_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadPoint(POINT& value) override;
    bool ReadInt(int32_t& value) override;
    bool ReadShort(int16_t& value) override;
    bool ReadUInt(uint32_t& value) override;
    bool ReadChar(char& value) override;
    bool ReadBool(bool& value) override;
    bool ReadLong(long& value) override;

    int32_t ReadCount(uint32_t elementSize) override;
    bool Exhausted() const override;
    void RefuseDocument() override;
    bool Refused() const override;

private:
    bool ReadRecordBody(DataRecord& record);

    ResourceBuffer* buffer_;
};
