// Makes a real device refuse chosen calls, for tests of what a refusal leaves behind,
// through the device's table (VtableSwap) rather than through the objects under test:
// - RefuseOffScreenTarget (n): the n-th render target set from now on that is a
//   texture's level (a composition's target, a mask's) answers D3DERR_INVALIDCALL and
//   leaves render target 0 as it was. The back buffer is never refused.
// - RefuseNextBufferLock (n): the n-th Lock of the next vertex buffer the device
//   creates answers D3DERR_INVALIDCALL with no pointer (the first is often the zero fill
//   of its creation); RefuseLockOf does the same for the next Lock of a buffer that
//   exists. Later locks succeed. A refused buffer gets its own
//   table back at the refusal (Wine checks it when the buffer is set as a stream); one
//   never locked gets it back when the refusals end, and must live that long.
// One at a time; the device's own table comes back when the refusals end.
#pragma once

#include "support/VtableSwap.h"

#include <d3d9.h>

#include <algorithm>
#include <memory>
#include <vector>

class DeviceRefusals {
public:
    explicit DeviceRefusals(IDirect3DDevice9* device) : device_(device, DeviceEntry::Count(device))
    {
        device_.Replace(DeviceEntry::kSetRenderTarget, reinterpret_cast<void*>(&SetRenderTarget));
        device_.Replace(DeviceEntry::kCreateVertexBuffer, reinterpret_cast<void*>(&CreateVertexBuffer));
        Active() = this;
    }
    ~DeviceRefusals() { Active() = nullptr; }
    DeviceRefusals(const DeviceRefusals&) = delete;
    DeviceRefusals& operator=(const DeviceRefusals&) = delete;

    void RefuseOffScreenTarget(int n) { targetsToPass_ = n - 1; }
    void RefuseNextBufferLock(int n = 1) { nextBufferLock_ = n; }
    void RefuseLockOf(IDirect3DVertexBuffer9* buffer, int n = 1)
    {
        RefusedBuffer refused{std::make_unique<VtableSwap>(buffer, VertexBufferEntry::kCount), n - 1};
        refused.swap->Replace(VertexBufferEntry::kLock, reinterpret_cast<void*>(&Lock));
        buffers_.push_back(std::move(refused));
    }

    int RefusedTargets() const { return refusedTargets_; }
    int RefusedLocks() const { return refusedLocks_; }

private:
    struct RefusedBuffer {
        std::unique_ptr<VtableSwap> swap;
        int locksToPass;
    };

    static DeviceRefusals*& Active()
    {
        static DeviceRefusals* active = nullptr;
        return active;
    }

    static bool IsTextureLevel(IDirect3DSurface9* surface)
    {
        IDirect3DTexture9* texture = nullptr;
        if (!surface || FAILED(surface->GetContainer(__uuidof(IDirect3DTexture9), reinterpret_cast<void**>(&texture))))
            return false;
        texture->Release();
        return true;
    }

    static HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DDevice9* d, DWORD index, IDirect3DSurface9* surface)
    {
        DeviceRefusals& self = *Active();
        if (IsTextureLevel(surface) && self.targetsToPass_ >= 0 && self.targetsToPass_-- == 0) {
            ++self.refusedTargets_;
            return D3DERR_INVALIDCALL;
        }
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, DWORD, IDirect3DSurface9*);
        return self.device_.Own<Fn>(DeviceEntry::kSetRenderTarget)(d, index, surface);
    }

    static HRESULT STDMETHODCALLTYPE CreateVertexBuffer(IDirect3DDevice9* d, UINT length, DWORD usage, DWORD fvf,
                                                        D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* shared)
    {
        DeviceRefusals& self = *Active();
        using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                                               HANDLE*);
        const HRESULT result = self.device_.Own<Fn>(DeviceEntry::kCreateVertexBuffer)(d, length, usage, fvf, pool,
                                                                                     buffer, shared);
        if (SUCCEEDED(result) && buffer && *buffer && self.nextBufferLock_ > 0) {
            self.RefuseLockOf(*buffer, self.nextBufferLock_);
            self.nextBufferLock_ = 0;
        }
        return result;
    }

    static HRESULT STDMETHODCALLTYPE Lock(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data,
                                          DWORD flags)
    {
        DeviceRefusals& self = *Active();
        auto& buffers = self.buffers_;
        const auto refused = std::find_if(buffers.begin(), buffers.end(),
                                          [&](const RefusedBuffer& b) { return b.swap->Object() == buffer; });
        if (refused->locksToPass-- > 0) {
            using Fn = HRESULT(STDMETHODCALLTYPE*)(IDirect3DVertexBuffer9*, UINT, UINT, void**, DWORD);
            return refused->swap->Own<Fn>(VertexBufferEntry::kLock)(buffer, offset, size, data, flags);
        }
        buffers.erase(refused);  // its own table again
        if (data) *data = nullptr;
        ++self.refusedLocks_;
        return D3DERR_INVALIDCALL;
    }

    VtableSwap device_;
    std::vector<RefusedBuffer> buffers_;  // ended before the device's swap
    int targetsToPass_ = -1;
    int nextBufferLock_ = 0;
    int refusedTargets_ = 0, refusedLocks_ = 0;
};
