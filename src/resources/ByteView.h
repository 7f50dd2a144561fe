// ByteView: a bounded view of little-endian bytes for the checks that walk untrusted
// binaries (compiled effects, shader bytecode); every read says whether it stayed inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteView {
public:
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Dword(uint64_t offset, uint32_t& out) const
    {
        if (offset > size_ || size_ - offset < 4) return false;
        std::memcpy(&out, data_ + offset, 4);
        return true;
    }
    bool Word(uint64_t offset, uint16_t& out) const
    {
        if (offset > size_ || size_ - offset < 2) return false;
        std::memcpy(&out, data_ + offset, 2);
        return true;
    }
    bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
    // A NUL-terminated string starting at `offset`, inside the view.
    bool CString(uint64_t offset) const
    {
        return offset < size_ && std::memchr(data_ + offset, 0, size_ - offset) != nullptr;
    }
    const uint8_t* At(uint64_t offset) const { return data_ + offset; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};
