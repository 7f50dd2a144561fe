// ByteBuilder: raw stored bytes for old versions and malformed input, where the
// classes' own Write operations cannot produce what a test needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteBuilder {
public:
    ByteBuilder& U8(uint8_t v) { return Raw(&v, 1); }
    ByteBuilder& U16(uint16_t v) { return Raw(&v, 2); }
    ByteBuilder& U32(uint32_t v) { return Raw(&v, 4); }
    ByteBuilder& I32(int32_t v) { return Raw(&v, 4); }
    ByteBuilder& I64(int64_t v) { return Raw(&v, 8); }
    ByteBuilder& F32(float v) { return Raw(&v, 4); }
    ByteBuilder& Bool(bool v) { return U8(v ? 1 : 0); }

    // A string with the writer's prefix and the shortest length form.
    ByteBuilder& Str(const std::wstring& s)
    {
        U8(0xFF).U8(0xFE).U8(0xFF);
        if (s.size() < 0xFF) U8(static_cast<uint8_t>(s.size()));
        else if (s.size() < 0xFFFF) U8(0xFF).U16(static_cast<uint16_t>(s.size()));
        else U8(0xFF).U16(0xFFFF).U32(static_cast<uint32_t>(s.size()));
        return Units(s);
    }
    // String units alone, for hand-made length forms.
    ByteBuilder& Units(const std::wstring& s) { return Raw(s.data(), s.size() * 2); }

    ByteBuilder& Raw(const void* data, size_t size)
    {
        const auto* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + size);
        return *this;
    }
    ByteBuilder& Bytes(const std::vector<uint8_t>& more) { return Raw(more.data(), more.size()); }

    std::vector<uint8_t> bytes;
};
