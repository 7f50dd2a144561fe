// The two archives over test bytes: the player's reader over its own copy of stored
// bytes, and the bytes a class's Write produces through the writing archive.
#pragma once

#include "archive/ArchiveWriter.h"
#include "stream/Archive.h"
#include "stream/ResourceBuffer.h"

#include <cstdint>
#include <utility>
#include <vector>

struct StoredReader {
    explicit StoredReader(std::vector<uint8_t> stored)
        : bytes(std::move(stored)), buffer(bytes.data(), bytes.size()), archive(&buffer)
    {
    }
    std::vector<uint8_t> bytes;
    ResourceBuffer buffer;
    DS_IOF_R<ResourceBuffer> archive;
};

template <class Write>
std::vector<uint8_t> WrittenBytes(Write write)
{
    ByteSink sink;
    ArchiveWriter writer(&sink);
    write(writer);
    return sink.Take();
}
