/*
 * Builds the constant table as a byte image and splices it into shader bytecode as a comment.
 * Payload is sized up front for a header, then one entry and one type record per binding; strings
 * are appended behind those, and their offsets are written back into the fixed part. Offsets count
 * from the start of the header, just after the tag. Empty bytecode comes back unchanged, since it
 * has no version token to build on.
 */
#include "ConstantTable.h"

#include <cstring>

namespace {

constexpr uint32_t kCtabTag = 0x42415443;  // 'CTAB'
constexpr uint32_t kHeaderSize = 28, kEntrySize = 20, kTypeInfoSize = 16;
constexpr uint16_t kSetFloat4 = 2, kSetSampler = 3;
// D3DXPARAMETER_CLASS / _TYPE as the table stores them. Matrices go in as
// MATRIX_COLUMNS so D3DX uploads the transpose and `m4x4 r, v, cN` computes v x M.
constexpr uint16_t kClassScalar = 0, kClassVector = 1, kClassMatrixColumns = 3, kClassObject = 4;
constexpr uint16_t kTypeFloat = 3, kTypeSampler2D = 12;
const char kCreator[] = "lumen effectpack";

struct TypeInfo {
    uint16_t cls, type, rows, cols;
};

TypeInfo TypeOf(ParameterType type)
{
    switch (type) {
    case ParameterType::Float: return {kClassScalar, kTypeFloat, 1, 1};
    case ParameterType::Float4x4: return {kClassMatrixColumns, kTypeFloat, 4, 4};
    case ParameterType::Sampler: return {kClassObject, kTypeSampler2D, 1, 1};
    default: return {kClassVector, kTypeFloat, 1, uint16_t(FloatCount(type))};
    }
}

std::string TargetName(uint32_t version)
{
    // The high word tells the stage and the low two bytes the version: 0xFFFF0200 gives "ps_2_0",
    // 0xFFFE0101 gives "vs_1_1".
    const char* stage = (version >> 16) == 0xFFFF ? "ps" : "vs";
    return std::string(stage) + "_" + std::to_string((version >> 8) & 0xFF) + "_" + std::to_string(version & 0xFF);
}

class Payload {
public:
    explicit Payload(size_t size) : bytes_(size, 0) {}
    void Put32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }
    void Put16(size_t at, uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }
    // Returns an offset rather than a pointer because each append may move bytes_.
    uint32_t AddString(const std::string& text)
    {
        const uint32_t at = uint32_t(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return at;
    }
    // Bytecode is made of whole dwords, so the string area is first padded to a multiple of four.
    std::vector<uint32_t> Dwords()
    {
        while (bytes_.size() % 4) bytes_.push_back(0xAB);
        std::vector<uint32_t> out(bytes_.size() / 4);
        std::memcpy(out.data(), bytes_.data(), bytes_.size());
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint32_t> InsertConstantTable(const std::vector<uint32_t>& bytecode,
                                          const std::vector<ConstantBinding>& bindings)
{
    if (bytecode.empty()) return bytecode;
    const uint32_t version = bytecode[0];
    const size_t count = bindings.size();
    // With two bindings the entries start at 28, the type records at 28 + 2 * 20 = 68 and the
    // strings at 68 + 2 * 16 = 100.
    const size_t entriesAt = kHeaderSize, typesAt = entriesAt + count * kEntrySize;
    Payload payload(typesAt + count * kTypeInfoSize);

    payload.Put32(0, kHeaderSize);
    payload.Put32(4, payload.AddString(kCreator));
    payload.Put32(8, version);
    payload.Put32(12, uint32_t(count));
    payload.Put32(16, uint32_t(entriesAt));
    payload.Put32(20, 0);
    payload.Put32(24, payload.AddString(TargetName(version)));
    for (size_t i = 0; i < count; ++i) {
        const ConstantBinding& b = bindings[i];
        const size_t entry = entriesAt + i * kEntrySize, typeInfo = typesAt + i * kTypeInfoSize;
        const bool sampler = b.type == ParameterType::Sampler;
        // Bytes not written in this loop, such as those at entry + 10 and entry + 16, keep the
        // zeros Payload was created with.
        payload.Put32(entry, payload.AddString(b.name));
        payload.Put16(entry + 4, sampler ? kSetSampler : kSetFloat4);
        payload.Put16(entry + 6, uint16_t(b.registerIndex));
        payload.Put16(entry + 8, uint16_t(sampler ? 1 : RegisterCount(b.type)));
        payload.Put32(entry + 12, uint32_t(typeInfo));
        const TypeInfo t = TypeOf(b.type);
        payload.Put16(typeInfo, t.cls);
        payload.Put16(typeInfo + 2, t.type);
        payload.Put16(typeInfo + 4, t.rows);
        payload.Put16(typeInfo + 6, t.cols);
        payload.Put16(typeInfo + 8, 1);  // elements
    }
    const std::vector<uint32_t> body = payload.Dwords();

    // The length in the token's high word counts the tag and the body but not the token itself: a
    // body of 40 dwords gives 0x0029FFFE.
    std::vector<uint32_t> out{version, 0xFFFEu | (uint32_t(body.size() + 1) << 16), kCtabTag};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), bytecode.begin() + 1, bytecode.end());
    return out;
}
