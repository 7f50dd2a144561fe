#include "stream/ModuleResources.h"

#include "stream/LocalPath.h"

#ifndef LOAD_LIBRARY_AS_IMAGE_RESOURCE
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#endif

HMODULE LoadDataModule(const std::wstring& path)
{
    // A full path: the loader then looks nowhere else (no DLL search path, no PATH).
    const std::wstring local = ResolveDocumentPath(path);
    if (local.empty()) return nullptr;
    HMODULE module = LoadLibraryExW(local.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // Systems that do not know the image-resource flag refuse the pair: map as a plain datafile.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(local.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

ResourceBytes FindModuleResource(HMODULE module, const wchar_t* type, uint32_t id)
{
    if (id == 0 || id > 0xFFFFu) return {};
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info) return {};
    const DWORD size = SizeofResource(module, info);
    if (size == 0) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    const void* data = LockResource(loaded);
    if (!data) return {};
    return {static_cast<const uint8_t*>(data), size};
}
