// A Direct3D object with injected adapters for the framework's device tests: each
// adapter has its own monitor handle, identifier, desktop mode, X8R8G8B8 mode list and
// device types. Format checks and device creation go to the real Direct3D of the test
// prefix (adapter 0, HAL), so a mode the real adapter lacks really fails to create.
// Every creation asked for is recorded.
#pragma once

#include "common/ComHolder.h"

#include <windows.h>
#include <d3d9.h>

#include <vector>

struct InjectedAdapter {
    HMONITOR monitor = nullptr;
    GUID id = {};
    const char* description = "Injected adapter";
    D3DDISPLAYMODE desktop = {1024, 768, 0, D3DFMT_X8R8G8B8};
    std::vector<SIZE> modes;  // X8R8G8B8 sizes, in any order, duplicates allowed
    bool hardware = true;     // a HAL device type
    bool software = false;    // a SW device type
    bool hardwareTransform = true;
    bool creationFails = false;  // every CreateDevice answers D3DERR_NOTAVAILABLE
};

struct CreationRequest {
    UINT adapter;
    D3DDEVTYPE type;
    DWORD behaviour;
    D3DPRESENT_PARAMETERS parameters;
    HRESULT result;
};

class InjectedDirect3D : public IDirect3D9 {
public:
    InjectedDirect3D(IDirect3D9* real, std::vector<InjectedAdapter> adapters);

    std::vector<CreationRequest> creations;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(RegisterSoftwareDevice)(void* initialize) override;
    STDMETHOD_(UINT, GetAdapterCount)() override;
    STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter, D3DFORMAT format) override;
    STDMETHOD(EnumAdapterModes)(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override;
    STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) override;
    STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                               BOOL windowed) override;
    STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                                 D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                          D3DMULTISAMPLE_TYPE multiSample, DWORD* levels) override;
    STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT renderTarget,
                                      D3DFORMAT depthStencil) override;
    STDMETHOD(CheckDeviceFormatConversion)(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                           D3DFORMAT target) override;
    STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT adapter) override;
    STDMETHOD(CreateDevice)(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                            D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

private:
    virtual ~InjectedDirect3D() = default;
    const InjectedAdapter* Find(UINT adapter) const;
    bool HasType(UINT adapter, D3DDEVTYPE type) const;

    ULONG references_ = 1;
    ComHolder<IDirect3D9> real_;
    std::vector<InjectedAdapter> adapters_;
};
