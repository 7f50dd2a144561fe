// The writing archive: the mirror of DS_IOF_R<ResourceBuffer> that writes a
// document to memory with the classes' own Write operations. It lives with the
// tests and tools; the player itself never writes.
#pragma once

#include "stream/Archive.h"

#include <cstdint>
#include <vector>

// Growing byte block that the writer appends to.
class ByteSink {
public:
    void Append(const void* data, size_t size);
    template <class T>
    void AppendValue(const T& value) { Append(&value, sizeof(T)); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Appends one stored string: FF FE FF, the shortest length form, the units.
void WriteWideString(ByteSink& sink, const ds_string& value);

template <class Sink>
class DS_IOF_W;

template <>
class DS_IOF_W<ByteSink> final : public DS_IOF_Virtual {
public:
    explicit DS_IOF_W(ByteSink* sink) : sink_(sink) {}

    void WriteResourceRecord(const ResourceRecord& record) override;
    void WriteDataRecord(const DataRecord& record) override;
    void WriteString(const ds_string& value) override;
    void WriteInt64(const int64_t& value) override;
    void WriteFloat(const float& value) override;
    void WritePoint(const POINT& value) override;
    void WriteInt(const int32_t& value) override;
    void WriteShort(const int16_t& value) override;
    void WriteUInt(const uint32_t& value) override;
    void WriteChar(const char& value) override;
    void WriteBool(const bool& value) override;
    void WriteLong(const long& value) override;

    // A writer reads nothing.
    bool ReadResourceRecord(ResourceRecord&) override { return false; }
    bool ReadDataRecord(DataRecord&) override { return false; }
    bool ReadString(ds_string&) override { return false; }
    bool ReadInt64(int64_t&) override { return false; }
    bool ReadFloat(float&) override { return false; }
    bool ReadPoint(POINT&) override { return false; }
    bool ReadInt(int32_t&) override { return false; }
    bool ReadShort(int16_t&) override { return false; }
    bool ReadUInt(uint32_t&) override { return false; }
    bool ReadChar(char&) override { return false; }
    bool ReadBool(bool&) override { return false; }
    bool ReadLong(long&) override { return false; }

private:
    ByteSink* sink_;
};

using ArchiveWriter = DS_IOF_W<ByteSink>;
