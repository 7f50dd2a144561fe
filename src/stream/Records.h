// Embedded files of a document: DataRecord (a named byte block) and ResourceRecord
// (a DataRecord that may also name a resource of a module).
#pragma once

#include "stream/Archive.h"

#include <cstdint>
#include <vector>

// The part of `path` after its last backslash; empty when it has none.
ds_string FileNameOf(const ds_string& path);

class DataRecord {
public:
    DataRecord() = default;
    virtual ~DataRecord() = default;
    DataRecord(const DataRecord&) = default;
    DataRecord& operator=(const DataRecord&) = default;

    // Replaces the bytes by a copy of `size` bytes at `data`.
    void SetData(const void* data, uint32_t size);
    // Takes a different name and drops the bytes; the same name changes nothing.
    void SetName(const ds_string& name);

    const ds_string& Name() const { return name_; }
    const uint8_t* Data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

protected:
    friend class DataRecordAccess;
    ds_string name_;
    std::vector<uint8_t> bytes_;
};

class ResourceRecord : public DataRecord {
public:
    ResourceRecord() = default;
    // A record naming resource `id` of `modulePath`: empty name, no bytes.
    ResourceRecord(uint32_t id, const ds_string& modulePath) : resourceId_(id), modulePath_(modulePath) {}

    // Replaces the bytes by a copy of resource "DDS" `ResourceId()` of the module
    // (mapped as data; when it cannot be mapped, the program's own resources are
    // searched). False, leaving the record unchanged, when no resource is found.
    bool LoadFromModule();

    uint32_t ResourceId() const { return resourceId_; }
    const ds_string& ModulePath() const { return modulePath_; }

private:
    friend class DataRecordAccess;
    uint32_t resourceId_ = 0;
    ds_string modulePath_;
};

// The archives' access to the stored fields of records.
class DataRecordAccess {
public:
    static ds_string& Name(DataRecord& r) { return r.name_; }
    static std::vector<uint8_t>& Bytes(DataRecord& r) { return r.bytes_; }
    static uint32_t& ResourceId(ResourceRecord& r) { return r.resourceId_; }
    static ds_string& ModulePath(ResourceRecord& r) { return r.modulePath_; }
};
