// ComHolder<T>: the one owner of a COM reference (Direct3D, D3DX, DirectSound,
// DirectShow objects). Releases on destruction and on replacement; never AddRefs
// what it is handed, so `device->GetBackBuffer(..., holder.Receive())` transfers
// the new reference to the holder.
#pragma once

#include <utility>

template <class T>
class ComHolder {
public:
    ComHolder() = default;
    explicit ComHolder(T* owned) : object_(owned) {}
    ComHolder(const ComHolder& other) : object_(other.object_) { if (object_) object_->AddRef(); }
    ComHolder(ComHolder&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~ComHolder() { Reset(); }

    ComHolder& operator=(ComHolder other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    // Releases the held reference (if any) and leaves the holder empty.
    void Reset(T* owned = nullptr)
    {
        T* old = std::exchange(object_, owned);
        if (old) old->Release();
    }

    // Holds `object` with a reference of its own (taken before the old one is released,
    // so sharing what is already held is safe).
    void Share(T* object)
    {
        if (object) object->AddRef();
        Reset(object);
    }

    // Releases the held reference and returns the slot for an API that writes a new one.
    T** Receive()
    {
        Reset();
        return &object_;
    }

    // Gives up ownership without releasing.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
