/*
 * Keeps a record's bytes and name consistent, and fills a record by copying a "DDS" resource out
 * of a module through SetData.
 */
#include "stream/Records.h"

#include "stream/ModuleResources.h"

ds_string FileNameOf(const ds_string& path)
{
    const size_t slash = path.rfind(L'\\');
    // "a\b.png" gives "b.png"; a path without a backslash gives an empty string.
    return slash == ds_string::npos ? ds_string() : path.substr(slash + 1);
}

void DataRecord::SetData(const void* data, uint32_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes) size = 0;
    bytes_.assign(bytes, bytes + size);
}

void DataRecord::SetName(const ds_string& name)
{
    // An unchanged name keeps the bytes; a new one drops them.
    if (name == name_) return;
    bytes_.clear();
    name_ = name;
}

bool ResourceRecord::LoadFromModule()
{
    HMODULE module = LoadDataModule(modulePath_);
    const ResourceBytes bytes = FindModuleResource(module, L"DDS", resourceId_);
    if (!bytes) return false;
    SetData(bytes.data, static_cast<uint32_t>(bytes.size));
    return true;
}
