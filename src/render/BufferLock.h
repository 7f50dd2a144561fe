// ScopedBufferLock: the one way geometry code writes into a vertex or index buffer.
// It locks only a buffer that exists, unlocks exactly what it locked when it goes out
// of scope, and hands out records only when the buffer is large enough to hold them,
// so a failed lock or a buffer of another vertex kind writes nothing.
//
// Managed buffers lock with flags 0. A dynamic default-pool buffer rewritten every frame
// locks with D3DLOCK_DISCARD: the driver hands out fresh memory instead of waiting for
// the draw that still reads the old contents, which are then undefined, so the writer
// must write every record it draws.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

template <class Buffer>  // IDirect3DVertexBuffer9 or IDirect3DIndexBuffer9
class ScopedBufferLock {
public:
    // Locks the whole buffer with `flags`. `publish`, when given, holds the locked
    // pointer for the lock's lifetime (a mesh's lockedVertices or lockedIndices) and is
    // nulled on unlock.
    explicit ScopedBufferLock(Buffer* buffer, void** publish = nullptr, DWORD flags = 0) : publish_(publish)
    {
        if (!buffer) return;
        auto desc = Describe(buffer);
        void* data = nullptr;
        if (FAILED(buffer->Lock(0, 0, &data, flags))) return;
        buffer_ = buffer;
        if (!data) return;  // locked but no data: unlock later, write nothing
        data_ = data;
        bytes_ = desc.Size;
        if (publish_) *publish_ = data_;
    }

    ~ScopedBufferLock()
    {
        if (publish_ && data_) *publish_ = nullptr;
        if (buffer_) buffer_->Unlock();
    }

    ScopedBufferLock(const ScopedBufferLock&) = delete;
    ScopedBufferLock& operator=(const ScopedBufferLock&) = delete;

    size_t Bytes() const { return bytes_; }
    void* Data() const { return data_; }

    // The first `count` records of type T, or null when the buffer is not locked or
    // too small to hold them.
    template <class T>
    T* Records(size_t count) const
    {
        if (!data_ || static_cast<uint64_t>(count) * sizeof(T) > bytes_) return nullptr;
        return static_cast<T*>(data_);
    }

private:
    static D3DVERTEXBUFFER_DESC Describe(IDirect3DVertexBuffer9* b)
    {
        D3DVERTEXBUFFER_DESC d{};
        if (FAILED(b->GetDesc(&d))) d.Size = 0;
        return d;
    }
    static D3DINDEXBUFFER_DESC Describe(IDirect3DIndexBuffer9* b)
    {
        D3DINDEXBUFFER_DESC d{};
        if (FAILED(b->GetDesc(&d))) d.Size = 0;
        return d;
    }

    Buffer* buffer_ = nullptr;
    void** publish_ = nullptr;
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

using ScopedVertexLock = ScopedBufferLock<IDirect3DVertexBuffer9>;
using ScopedIndexLock = ScopedBufferLock<IDirect3DIndexBuffer9>;
