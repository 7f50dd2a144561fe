/*
 * Reads forward through a borrowed block of memory without passing its end. Attach sets the cursor
 * and the end, and Read and Skip go through Reserve before the cursor moves. Once a request does
 * not fit, the exhausted flag stays set until the buffer is attached again.
 */
#include "stream/ResourceBuffer.h"

#include "stream/ModuleResources.h"

#include <cstring>

void ResourceBuffer::Attach(const void* data, size_t size)
{
    cursor_ = static_cast<const uint8_t*>(data);
    end_ = cursor_ ? cursor_ + size : nullptr;
    exhausted_ = (cursor_ == nullptr);
    refused_ = false;
}

bool ResourceBuffer::AttachResource(HMODULE module, uint32_t id)
{
    const ResourceBytes bytes = FindModuleResource(module, L"DDS", id);
    Attach(bytes.data, bytes.size);
    return HasData();
}

bool ResourceBuffer::Reserve(uint64_t n)
{
    if (exhausted_) return false;
    if (n > static_cast<uint64_t>(end_ - cursor_)) {
        exhausted_ = true;
        return false;
    }
    return true;
}

bool ResourceBuffer::Read(void* destination, uint64_t n)
{
    if (!Reserve(n)) return false;
    std::memcpy(destination, cursor_, static_cast<size_t>(n));
    cursor_ += n;
    return true;
}

bool ResourceBuffer::Skip(uint64_t n)
{
    if (!Reserve(n)) return false;
    cursor_ += n;
    return true;
}

int32_t ResourceBuffer::ReadCount(uint32_t elementSize)
{
    int32_t count = 0;
    if (!ReadValue(count) || count <= 0) return 0;
    // The product is 64-bit, so it cannot wrap: 3 elements of 8 bytes need 24, and with 23
    // remaining the buffer is exhausted.
    if (static_cast<uint64_t>(count) * elementSize > Remaining()) {
        exhausted_ = true;
        return 0;
    }
    return count;
}

bool ResourceBuffer::ReadUInt32Vector(std::vector<uint32_t>& values)
{
    uint32_t count = 0;
    if (!ReadValue(count)) return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint32_t);
    if (!Reserve(bytes)) return false;
    values.assign(count, 0);
    // A zero count succeeds without a Read, because data() of an empty vector may be null.
    return count == 0 || Read(values.data(), bytes);
}
