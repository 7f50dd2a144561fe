// Small stored classes for the registry and mutation tests: a base, two readable
// classes registered from their own object file, and a registry of their own.
#pragma once

#include "document/ClassRegistry.h"
#include "stream/Archive.h"
#include "stream/Records.h"

#include <memory>
#include <vector>

struct TestItem {
    virtual ~TestItem() = default;
    virtual void Write(DS_IOF_Virtual& archive) const = 0;
    int32_t version = 0;
};

// "TestLabel": a name and a value.
struct TestLabel : TestItem {
    void ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion);
    void Write(DS_IOF_Virtual& archive) const override;
    ds_string text = L"default";
    uint32_t value = 100;
    float weight = 0.5f;
};

// "TestBundle": a record, a GUID and a list of labels, each stored whole.
struct TestBundle : TestItem {
    void ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion);
    void Write(DS_IOF_Virtual& archive) const override;
    ResourceRecord record;
    GUID key = GUID_NULL;
    std::vector<std::unique_ptr<TestItem>> children;
};

ReaderRegistry<TestItem>& GetTestReaders();
