// Records, at every draw call of a real device, the states that draw runs with: the
// device's table is swapped (VtableSwap) for a copy whose four draw entries note the
// stage operations and the watched render states and then call the device's own. For
// behaviour pixels cannot show (what a driver may do with an undefined combination).
// One recorder at a time; the destructor puts the device's own table back.
#pragma once

#include "support/VtableSwap.h"

#include <d3d9.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

struct DrawStates {
    static constexpr DWORD kStages = 8;
    struct Stage {
        DWORD colourOp, alphaOp;
    };
    std::array<Stage, kStages> stages{};
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render;  // the watched render states

    DWORD Render(D3DRENDERSTATETYPE state) const
    {
        for (const auto& [type, value] : render)
            if (type == state) return value;
        return ~DWORD{0};
    }
    // The first stage whose colour operation runs while its alpha operation is
    // disabled (a combination Direct3D 9 leaves undefined), or kStages when none does.
    DWORD FirstStageWithoutAlpha() const
    {
        for (DWORD s = 0; s < kStages && stages[s].colourOp != D3DTOP_DISABLE; ++s)
            if (stages[s].alphaOp == D3DTOP_DISABLE) return s;
        return kStages;
    }
};

class DrawStateRecorder {
public:
    explicit DrawStateRecorder(IDirect3DDevice9* device, std::vector<D3DRENDERSTATETYPE> watched = {})
        : watched_(std::move(watched)), swap_(device, DeviceEntry::Count(device))
    {
        swap_.Replace(DeviceEntry::kDrawPrimitive, reinterpret_cast<void*>(&DrawPrimitive));
        swap_.Replace(DeviceEntry::kDrawIndexedPrimitive, reinterpret_cast<void*>(&DrawIndexedPrimitive));
        swap_.Replace(DeviceEntry::kDrawPrimitiveUP, reinterpret_cast<void*>(&DrawPrimitiveUP));
        swap_.Replace(DeviceEntry::kDrawIndexedPrimitiveUP, reinterpret_cast<void*>(&DrawIndexedPrimitiveUP));
        Active() = this;
    }
    ~DrawStateRecorder() { Active() = nullptr; }
    DrawStateRecorder(const DrawStateRecorder&) = delete;
    DrawStateRecorder& operator=(const DrawStateRecorder&) = delete;

    const std::vector<DrawStates>& Draws() const { return draws_; }

private:
    static DrawStateRecorder*& Active()
    {
        static DrawStateRecorder* active = nullptr;
        return active;
    }
    template <class Fn>
    static Fn Own(size_t entry)
    {
        return Active()->swap_.template Own<Fn>(entry);
    }
    void Note(IDirect3DDevice9* d)
    {
        DrawStates states;
        for (DWORD s = 0; s < DrawStates::kStages; ++s) {
            d->GetTextureStageState(s, D3DTSS_COLOROP, &states.stages[s].colourOp);
            d->GetTextureStageState(s, D3DTSS_ALPHAOP, &states.stages[s].alphaOp);
        }
        for (D3DRENDERSTATETYPE type : watched_) {
            DWORD value = 0;
            d->GetRenderState(type, &value);
            states.render.emplace_back(type, value);
        }
        draws_.push_back(std::move(states));
    }

    static HRESULT STDMETHODCALLTYPE DrawPrimitive(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT start, UINT count)
    {
        Active()->Note(d);
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
        return Own<Fn>(DeviceEntry::kDrawPrimitive)(d, type, start, count);
    }
    static HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, INT base,
                                                          UINT minIndex, UINT vertices, UINT start, UINT count)
    {
        Active()->Note(d);
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT);
        return Own<Fn>(DeviceEntry::kDrawIndexedPrimitive)(d, type, base, minIndex, vertices, start, count);
    }
    static HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT count,
                                                     const void* data, UINT stride)
    {
        Active()->Note(d);
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, const void*, UINT);
        return Own<Fn>(DeviceEntry::kDrawPrimitiveUP)(d, type, count, data, stride);
    }
    static HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT minIndex,
                                                            UINT vertices, UINT count, const void* indices,
                                                            D3DFORMAT format, const void* data, UINT stride)
    {
        Active()->Note(d);
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*,
                                               D3DFORMAT, const void*, UINT);
        return Own<Fn>(DeviceEntry::kDrawIndexedPrimitiveUP)(d, type, minIndex, vertices, count, indices, format, data, stride);
    }

    std::vector<D3DRENDERSTATETYPE> watched_;
    VtableSwap swap_;
    std::vector<DrawStates> draws_;
};
