// ResourceBuffer: the bounded read cursor over one document (or module package) in memory.
//
// Every read either copies all its bytes or copies nothing. A read that would pass
// the end exhausts the buffer: from then on every read copies nothing, so each
// destination keeps the value it had. Sizes are compared with the bytes that remain
// in 64-bit arithmetic before anything is allocated; `cursor + n` is never formed.
//
// A document can also be refused while it is read (a class name no registry knows
// while data remains): the buffer is then exhausted and remembers the refusal.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class ResourceBuffer {
public:
    ResourceBuffer() = default;
    ResourceBuffer(const void* data, size_t size) { Attach(data, size); }

    // Points the cursor at `size` bytes at `data` (not owned; must outlive the reads).
    void Attach(const void* data, size_t size);

    // Points the cursor at resource "DDS" `id` of `module` (null: the program).
    // Answers whether the buffer now has data.
    bool AttachResource(HMODULE module, uint32_t id);

    // Copies `n` bytes to `destination`, or nothing when they are not all there.
    bool Read(void* destination, uint64_t n);
    // Moves past `n` bytes, or exhausts the buffer when they are not all there.
    bool Skip(uint64_t n);
    // True when `n` more bytes can be read; false (and exhausted) otherwise.
    bool Reserve(uint64_t n);

    template <class T>
    bool ReadValue(T& destination) { return Read(&destination, sizeof(T)); }

    // Reads an int32 element count whose elements take `elementSize` stored bytes
    // each. A negative count is 0; a count whose elements cannot fit in the bytes
    // that remain exhausts the buffer and gives 0.
    int32_t ReadCount(uint32_t elementSize);

    // uint32 count, then count 4-byte values; the vector is resized to the count.
    // A count that cannot fit exhausts the buffer and leaves the vector unchanged.
    bool ReadUInt32Vector(std::vector<uint32_t>& values);

    uint64_t Remaining() const { return exhausted_ ? 0 : static_cast<uint64_t>(end_ - cursor_); }
    bool HasData() const { return cursor_ != nullptr && !exhausted_ && cursor_ != end_; }
    bool Exhausted() const { return exhausted_; }
    void Exhaust() { exhausted_ = true; }

    // Stops reading for good and marks the document unreadable.
    void Refuse() { refused_ = exhausted_ = true; }
    bool Refused() const { return refused_; }

private:
    const uint8_t* cursor_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool exhausted_ = true;  // no block attached: nothing can be read
    bool refused_ = false;
};
