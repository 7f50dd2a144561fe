// Swaps a COM object's table pointer for a copy of its own table whose chosen entries a
// test replaces; the replacements reach the object's own entries through Own. The
// object's own table goes back when the swap ends (or at Restore), so the object must
// outlive the swap. Wine checks the tables of the resources a device is handed (a
// vertex buffer set as a stream, a surface as a target): end a resource's swap before
// the device uses it. Devices are not checked.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <vector>

class VtableSwap {
public:
    VtableSwap(void* object, size_t entries)
        : object_(object), own_(*static_cast<void***>(object)), table_(own_, own_ + entries)
    {
        *static_cast<void***>(object_) = table_.data();
    }
    ~VtableSwap() { Restore(); }
    VtableSwap(const VtableSwap&) = delete;
    VtableSwap& operator=(const VtableSwap&) = delete;

    void Replace(size_t entry, void* function) { table_[entry] = function; }
    template <class Fn>
    Fn Own(size_t entry) const
    {
        return reinterpret_cast<Fn>(own_[entry]);
    }
    void Restore()
    {
        if (object_) *static_cast<void***>(object_) = own_;
        object_ = nullptr;
    }
    const void* Object() const { return object_; }

private:
    void* object_;
    void** own_;
    std::vector<void*> table_;
};

// Entries of a device's table in its declaration order (d3d9.h): IUnknown's three, then
// the device's; IDirect3DDevice9Ex adds fifteen, so an Ex device's table is longer.
namespace DeviceEntry {
inline constexpr size_t kCreateVertexBuffer = 26, kSetRenderTarget = 37, kDrawPrimitive = 81,
                        kDrawIndexedPrimitive = 82, kDrawPrimitiveUP = 83, kDrawIndexedPrimitiveUP = 84;

inline size_t Count(IDirect3DDevice9* device)
{
    IDirect3DDevice9Ex* ex = nullptr;
    const bool isEx = SUCCEEDED(device->QueryInterface(__uuidof(IDirect3DDevice9Ex), reinterpret_cast<void**>(&ex)));
    if (ex) ex->Release();
    return isEx ? 134 : 119;
}
}  // namespace DeviceEntry

// Entries of a vertex buffer's table: IUnknown's three, IDirect3DResource9's eight, then
// Lock, Unlock and GetDesc.
namespace VertexBufferEntry {
inline constexpr size_t kLock = 11, kCount = 14;
}
