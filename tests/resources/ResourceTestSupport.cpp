/*
 * Turns data file names into bytes, bytes into records, and a texture into a full back buffer that
 * tests can probe. Paths are built from the program folder, so the tests do not depend on the
 * current directory. The drawing helper sets the states it relies on before each draw, so earlier
 * drawing on the same device does not change the probed colours.
 */
#include "ResourceTestSupport.h"

#include "support/ProgramFolder.h"

#include <cstdio>
#include <cstring>

namespace {

// The members must stay in the order kScreenFVF declares, position with rhw and then one texture
// coordinate pair, because the device reads the raw bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

}  // namespace

std::wstring DataPath(const std::wstring& name)
{
    return ProgramFolder() + L"resources_data\\" + name;
}

std::vector<uint8_t> ReadDataFile(const std::wstring& name)
{
    std::vector<uint8_t> bytes;
    FILE* file = _wfopen(DataPath(name).c_str(), L"rb");
    // A file that cannot be opened gives the same empty vector as an empty file, so a caller that
    // depends on the contents has to check.
    if (!file) return bytes;
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

std::wstring TestModulePath()
{
    return ProgramFolder() + L"texture_module.dll";
}

ResourceRecord NamedRecord(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    ResourceRecord record;
    record.SetName(name);
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return record;
}

ResourceRecord ModuleRecord(uint32_t id, const std::wstring& module, const std::vector<uint8_t>& bytes)
{
    ResourceRecord record(id, module);
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return record;
}

std::vector<uint8_t> TextBytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

void DrawFullScreen(IDirect3DDevice9* device, IDirect3DTexture9* texture, UINT width, UINT height)
{
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is shifted by half a pixel:
    // a width of 256 spans -0.5 to 255.5.
    const float w = static_cast<float>(width) - 0.5f, h = static_cast<float>(height) - 0.5f;
    const ScreenVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
        {w, -0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
        {-0.5f, h, 0.5f, 1.0f, 0.0f, 1.0f},
        {w, h, 0.5f, 1.0f, 1.0f, 1.0f},
    };
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetFVF(kScreenFVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    // The device holds a reference to a bound texture; unbinding leaves its lifetime to the
    // caller's references.
    device->SetTexture(0, nullptr);
    device->EndScene();
}
