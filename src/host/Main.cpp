// Program entry. Until the screen-saver framework arrives this opens a window,
// walks the embedded scene document's header and clears a real Direct3D device
// frame after frame until the window is closed (or a frame budget is spent).
#include "common/ComHolder.h"
#include "document/Archive.h"
#include "document/ResourceBuffer.h"

#include <windows.h>
#include <d3d9.h>

namespace {

constexpr uint32_t kSceneDocumentId = 107;
constexpr int kFrameBudget = 600;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    ResourceBuffer document;
    ds_string header;
    if (document.AttachResource(nullptr, kSceneDocumentId)) {
        DS_IOF_R<ResourceBuffer> archive(&document);
        archive.ReadString(header);
    }

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"Lumenforge";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"Lumenforge", L"Lumenforge", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;

    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ComHolder<IDirect3DDevice9> device;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.hDeviceWindow = window;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.Receive())))
        return 2;

    MSG message{};
    for (int frame = 0; frame < kFrameBudget;) {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ++frame;
    }
    return 0;
}
