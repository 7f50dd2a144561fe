// Textures from program resources, module resources, memory and files, decoded by
// D3DX (PNG and JPEG; see the platform notes for what Wine's D3DX accepts).
//
// Every routine starts from cleared image information, so a failed decode reports a
// 0 x 0 picture and no texture, never what an earlier or partial decode left. All
// textures are created in the managed pool (they survive a device reset).
#pragma once

#include "common/ComHolder.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9tex.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct TextureLoad {
    HRESULT result = E_FAIL;                // S_OK exactly when `texture` is set
    ComHolder<IDirect3DTexture9> texture;
    D3DXIMAGE_INFO info{};                  // the picture's own size; zero on failure

    bool Succeeded() const { return SUCCEEDED(result) && texture; }
};

// The program's own "DDS" resource `id`, with a full mipmap chain when `fullChain`
// (else one level). E_FAIL for a missing resource, else the decoder's failure code.
TextureLoad LoadProgramResourceTexture(IDirect3DDevice9* device, uint32_t id, bool fullChain);

// The "DDS" resource `id` of `module` (null: the program itself): one level, full
// picture size rounded as the device needs, triangle filter.
TextureLoad LoadModuleResourceTexture(IDirect3DDevice9* device, HMODULE module, uint32_t id);

// A picture file's bytes in memory, with the arguments of LoadModuleResourceTexture.
// A bump map's DDS that D3DX does not decode is read by DecodeBumpDds (BumpDds.h).
TextureLoad CreateTextureFromMemory(IDirect3DDevice9* device, const void* bytes, size_t size);

// A picture file, with the same arguments. A path a document may not name (network,
// device, reserved names) is refused before anything is opened, and a relative one lies
// in the program's folder (see ResolveDocumentPath).
TextureLoad LoadTextureFromFile(IDirect3DDevice9* device, const std::wstring& path);
