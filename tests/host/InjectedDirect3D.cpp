/*
 * Answers the adapter queries of IDirect3D9 from a list of made-up adapters and passes questions
 * about formats, caps and device creation on to a real Direct3D object. Find bounds-checks the
 * adapter number and HasType decides whether that adapter offers the device type; a forwarded call
 * passes this gate first and then asks for adapter 0 with D3DDEVTYPE_HAL, whatever the caller
 * named. CreateDevice also appends each request that has its pointers, with its result, to
 * creations, so a test can read the order of attempts afterwards. The object counts its own
 * references and starts with one, which belongs to whoever made it.
 */
#include "InjectedDirect3D.h"

#include <cstring>
#include <utility>

InjectedDirect3D::InjectedDirect3D(IDirect3D9* real, std::vector<InjectedAdapter> adapters)
    : real_(real), adapters_(std::move(adapters))
{
    // Takes a reference of this object's own, because the caller may release its one while this
    // object lives on. A null pointer gets past the constructor, but the forwarding calls need a
    // real object.
    if (real) real->AddRef();
}

const InjectedAdapter* InjectedDirect3D::Find(UINT adapter) const
{
    // The pointer leads into adapters_, so it is not to be freed. With two adapters, 0 and 1 give
    // a record and 2 gives nullptr.
    return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

bool InjectedDirect3D::HasType(UINT adapter, D3DDEVTYPE type) const
{
    const InjectedAdapter* a = Find(adapter);
    if (!a) return false;
    // Just HAL and SW can be offered; a request for D3DDEVTYPE_REF is refused whatever the
    // adapter's flags say.
    return (type == D3DDEVTYPE_HAL && a->hardware) || (type == D3DDEVTYPE_SW && a->software);
}

HRESULT InjectedDirect3D::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IDirect3D9)) {
        *object = this;
        // The returned interface carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG InjectedDirect3D::AddRef()
{
    return ++references_;
}

ULONG InjectedDirect3D::Release()
{
    const ULONG left = --references_;
    // The count starts at 1, so the Release that matches the creation ends the object. The result
    // comes from a local because the member is gone after the delete.
    if (left == 0) delete this;
    return left;
}

HRESULT InjectedDirect3D::RegisterSoftwareDevice(void*)
{
    return D3DERR_INVALIDCALL;
}

UINT InjectedDirect3D::GetAdapterCount()
{
    return static_cast<UINT>(adapters_.size());
}

HRESULT InjectedDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    const InjectedAdapter* a = Find(adapter);
    if (!a || !identifier) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    // The record was zeroed above and the last byte is left out of the copy, so a description that
    // is too long is cut and still ends in a null.
    std::strncpy(identifier->Description, a->description, sizeof(identifier->Description) - 1);
    identifier->DeviceIdentifier = a->id;
    return D3D_OK;
}

UINT InjectedDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const InjectedAdapter* a = Find(adapter);
    return (a && format == D3DFMT_X8R8G8B8) ? static_cast<UINT>(a->modes.size()) : 0;
}

HRESULT InjectedDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode)
{
    const InjectedAdapter* a = Find(adapter);
    // Valid indexes run from 0 to one below GetAdapterModeCount, in the order the test listed the
    // sizes; each is reported at 60 Hz.
    if (!a || !mode || format != D3DFMT_X8R8G8B8 || index >= a->modes.size()) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{static_cast<UINT>(a->modes[index].cx), static_cast<UINT>(a->modes[index].cy), 60, format};
    return D3D_OK;
}

HRESULT InjectedDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    const InjectedAdapter* a = Find(adapter);
    if (!a || !mode) return D3DERR_INVALIDCALL;
    *mode = a->desktop;
    return D3D_OK;
}

HRESULT InjectedDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                          BOOL windowed)
{
    // A software adapter passes here too and then gets the real HAL's answer.
    if (!HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    return real_->CheckDeviceType(0, D3DDEVTYPE_HAL, display, backBuffer, windowed);
}

HRESULT InjectedDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                                            D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    if (!HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    return real_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, usage, resourceType, format);
}

HRESULT InjectedDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                     BOOL windowed, D3DMULTISAMPLE_TYPE multiSample, DWORD* levels)
{
    if (!HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    return real_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, windowed, multiSample, levels);
}

HRESULT InjectedDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT display,
                                                 D3DFORMAT renderTarget, D3DFORMAT depthStencil)
{
    if (!HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    return real_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, renderTarget, depthStencil);
}

HRESULT InjectedDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                                      D3DFORMAT target)
{
    if (!HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    return real_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, source, target);
}

// The real HAL caps under the injected adapter and type; without hardware transform
// and lighting when the adapter says so.
HRESULT InjectedDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    const InjectedAdapter* a = Find(adapter);
    if (!a || !caps || !HasType(adapter, type)) return D3DERR_NOTAVAILABLE;
    const HRESULT result = real_->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
    if (FAILED(result)) return result;
    // The real object filled in adapter 0 and HAL. Both are replaced, or a caller that takes them
    // from the caps would ask for the wrong adapter or type later.
    caps->AdapterOrdinal = adapter;
    caps->DeviceType = type;
    // The pure device bit goes as well, since a pure device depends on hardware vertex processing.
    if (!a->hardwareTransform) caps->DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    return D3D_OK;
}

HMONITOR InjectedDirect3D::GetAdapterMonitor(UINT adapter)
{
    const InjectedAdapter* a = Find(adapter);
    return a ? a->monitor : nullptr;
}

HRESULT InjectedDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    if (!parameters || !device) return D3DERR_INVALIDCALL;
    // The result starts as a refusal, so a request that is not forwarded is still recorded as
    // failed. The parameters are copied before the call because Direct3D may write into the
    // caller's structure.
    CreationRequest request{adapter, type, behaviour, *parameters, D3DERR_NOTAVAILABLE};
    // HasType comes first: it also proves the index valid for adapters_[adapter].
    if (HasType(adapter, type) && !adapters_[adapter].creationFails) request.result = real_->CreateDevice(0, D3DDEVTYPE_HAL, focus, behaviour, parameters, device);
    creations.push_back(request);
    return request.result;
}
