#include "StoredNames.h"

#include "archive/ArchiveWriter.h"
#include "stream/Archive.h"
#include "stream/ResourceBuffer.h"

#include <cstdint>
#include <vector>

// Writes the item and reads its leading string back: every stored class begins so.
std::string StoredClassName(const DS_IOF_Item& item)
{
    ByteSink sink;
    ArchiveWriter writer(&sink);
    item.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();
    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> reader(&buffer);
    ds_string name;
    reader.ReadString(name);
    std::string narrow;
    for (wchar_t c : name) narrow += (c > 0 && c < 128) ? static_cast<char>(c) : '?';
    return narrow.empty() ? "(unnamed)" : narrow;
}
