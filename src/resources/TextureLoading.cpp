/*
 * Turns encoded picture bytes or a picture file into a managed Direct3D 9 texture through D3DX.
 * The two resource loaders and the memory loader meet in DecodeInMemory, which checks its input
 * first; the file loader calls D3DX itself. Both ways end in Settle, which makes the result code
 * and the texture agree before a caller sees them.
 */
#include "resources/TextureLoading.h"

#include "resources/BumpDds.h"

#include "stream/LocalPath.h"
#include "stream/ModuleResources.h"

#include <limits>

namespace {

// One level, the picture's size (rounded by D3DX where the device needs it).
constexpr UINT kSingleLevel = 1;

struct DecodeOptions {
    UINT mipLevels = kSingleLevel;
    DWORD filter = D3DX_FILTER_TRIANGLE;
    DWORD mipFilter = D3DX_FILTER_NONE;
    bool wantInfo = true;
};

// The decoder may report success without a texture; that is a failure here.
void Settle(TextureLoad& load)
{
    if (SUCCEEDED(load.result) && !load.texture) load.result = E_FAIL;
    // Must follow the line above, so that a success without a texture is cleared here as well and
    // no image information stays beside a failure code.
    if (FAILED(load.result)) {
        load.texture.Reset();
        load.info = D3DXIMAGE_INFO{};
    }
}

TextureLoad DecodeInMemory(IDirect3DDevice9* device, const void* bytes, size_t size, const DecodeOptions& options)
{
    TextureLoad load;
    // D3DX takes the size as a UINT, so a larger one is turned away before the cast could cut it
    // short. The untouched load still carries the E_FAIL of its initialiser.
    if (!device || !bytes || size == 0 || size > std::numeric_limits<UINT>::max()) return load;
    load.result = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes, static_cast<UINT>(size), D3DX_DEFAULT, D3DX_DEFAULT, options.mipLevels, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, options.filter, options.mipFilter, 0, options.wantInfo ? &load.info : nullptr, nullptr,
        load.texture.Receive());
    Settle(load);
    return load;
}

}  // namespace

TextureLoad LoadProgramResourceTexture(IDirect3DDevice9* device, uint32_t id, bool fullChain)
{
    const ResourceBytes found = FindModuleResource(nullptr, L"DDS", id);
    if (!found) return {};
    DecodeOptions options;
    // As a level count, D3DX_DEFAULT asks for the complete mipmap chain, which then needs a mip
    // filter to fill it, hence the matching choice two lines below.
    options.mipLevels = fullChain ? D3DX_DEFAULT : kSingleLevel;
    options.filter = D3DX_FILTER_NONE;
    options.mipFilter = fullChain ? D3DX_DEFAULT : D3DX_FILTER_NONE;
    options.wantInfo = false;
    return DecodeInMemory(device, found.data, found.size, options);
}

TextureLoad LoadModuleResourceTexture(IDirect3DDevice9* device, HMODULE module, uint32_t id)
{
    const ResourceBytes found = FindModuleResource(module, L"DDS", id);
    if (!found) return {};
    return DecodeInMemory(device, found.data, found.size, DecodeOptions{});
}

TextureLoad CreateTextureFromMemory(IDirect3DDevice9* device, const void* bytes, size_t size)
{
    // When both decoders fail, the caller gets the result of the second one; the D3DX code is
    // replaced.
    TextureLoad load = DecodeInMemory(device, bytes, size, DecodeOptions{});
    // Wine's D3DX knows no bump formats: a bump map's DDS is read here instead.
    if (!load.Succeeded()) load = DecodeBumpDds(device, bytes, size);
    return load;
}

TextureLoad LoadTextureFromFile(IDirect3DDevice9* device, const std::wstring& path)
{
    TextureLoad load;
    const std::wstring local = ResolveDocumentPath(path);
    if (!device || local.empty()) return load;
    const DecodeOptions options;
    load.result = D3DXCreateTextureFromFileExW(device, local.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, options.mipLevels, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, options.filter, options.mipFilter, 0,
                                               &load.info, nullptr, load.texture.Receive());
    Settle(load);
    return load;
}
