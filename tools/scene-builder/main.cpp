// scene-builder --pictures DIR --sounds DIR --effects DIR --out FILE
//
// Writes the demo scene document: the header string, the slide show and the resource
// manager's body, through the writing archive. It needs a Direct3D device (the resource
// manager decodes what it embeds), so it runs under Wine at build time.
#include "DemoScene.h"

#include "archive/ArchiveWriter.h"
#include "common/ComHolder.h"

#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const wchar_t* const kHeader = L"JQX v 4.0.0";

ComHolder<IDirect3DDevice9> CreateHiddenDevice(ComHolder<IDirect3D9>& d3d)
{
    ComHolder<IDirect3DDevice9> device;
    HWND window = CreateWindowExW(0, L"STATIC", L"scene-builder", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    d3d.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (!window || !d3d) return device;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.hDeviceWindow = window;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                      device.Receive());
    return device;
}

bool WriteFile(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    DemoContent content;
    std::wstring out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--pictures") == 0) content.picturesDir = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--sounds") == 0) content.soundsDir = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--effects") == 0) content.effectsDir = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--out") == 0) out = argv[i + 1];
    }
    if (content.picturesDir.empty() || content.soundsDir.empty() || content.effectsDir.empty() || out.empty()) {
        std::fputs("usage: scene-builder --pictures DIR --sounds DIR --effects DIR --out FILE\n", stderr);
        return 2;
    }

    ComHolder<IDirect3D9> d3d;
    ComHolder<IDirect3DDevice9> device = CreateHiddenDevice(d3d);
    if (!device) {
        std::fputs("scene-builder: no Direct3D device\n", stderr);
        return 1;
    }
    // Current for the writers: effect objects store their masks through it.
    DS_DocResManager manager(device.Get());
    g_docResManager = &manager;
    SetCurrentLinkSaveRecorder(&manager);
    DS_SlideShow_Light show;
    if (!BuildDemoScene(content, manager, show)) return 1;

    // Link writers register what they name while the show is written, so the manager's
    // body comes after it.
    ByteSink sink;
    ArchiveWriter writer(&sink);
    writer.WriteString(kHeader);
    show.Write(writer);
    manager.Write(writer);
    if (!WriteFile(out, sink.Bytes())) {
        std::fwprintf(stderr, L"scene-builder: cannot write %ls\n", out.c_str());
        return 1;
    }
    return 0;
}
