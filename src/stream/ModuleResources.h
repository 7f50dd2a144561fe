// Module resources, loaded as data only.
//
// A module that a document names is never run: it is mapped with
// LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE, so none of its code
// (DllMain included) executes, and FindResourceW/LoadResource still work on it.
// A stored resource id reaches FindResourceW only when it fits in 16 bits; a larger
// id would be taken as a string pointer, so it is a missing resource.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of a loaded resource: valid for the life of the module (the process,
// for the program's own resources and for modules loaded here, which are never freed).
struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr && size != 0; }
};

// Maps `path` as a data-only module; null when it cannot be loaded or the path is
// refused. A name without a folder is looked for only in the program's own folder
// (see ResolveDocumentPath). The module is never freed.
HMODULE LoadDataModule(const std::wstring& path);

// Finds resource (type, id) in `module` (null: the program itself). Empty when the id
// does not fit in 16 bits, the resource is missing or empty, or it cannot be loaded.
ResourceBytes FindModuleResource(HMODULE module, const wchar_t* type, uint32_t id);
