#include "resources/EffectBinaryCheck.h"

#include "resources/ByteView.h"
#include "resources/ShaderBytecodeCheck.h"

#include <vector>

// Index: [limits] [effect]

namespace {

// [limits] -------------------------------------------------------------------------
constexpr uint32_t kEffectTag = 0xFEFF0901;
constexpr uint32_t kStateTableSize = 179;  // the loader's state table
constexpr uint32_t kStateIndexLimit = 1024;
constexpr int kMaxTypeDepth = 8;
constexpr uint32_t kMaxElements = 65536;
constexpr uint32_t kMaxStructMembers = 4096;
// Typedefs, values and elements the walk may visit per byte of the file: records can
// point at one another, so a few hostile bytes could otherwise make it quadratic or
// worse. A real effect visits each once.
constexpr uint64_t kVisitsPerByte = 8;

enum ParamClass : uint32_t { kScalar, kVector, kMatrixRows, kMatrixColumns, kObject, kStruct };
enum ParamType : uint32_t {
    kVoid, kBool, kInt, kFloat, kString, kTexture, kTexture1D, kTexture2D, kTexture3D, kTextureCube,
    kSampler, kSampler1D, kSampler2D, kSampler3D, kSamplerCube, kPixelShader, kVertexShader
};

bool IsSampler(uint32_t type) { return type >= kSampler && type <= kSamplerCube; }
bool IsShader(uint32_t type) { return type == kPixelShader || type == kVertexShader; }
bool IsNumeric(uint32_t cls) { return cls <= kMatrixColumns; }

// [effect] -------------------------------------------------------------------------
struct TypeDesc {
    uint32_t type = 0, cls = 0, elements = 0, rows = 0, columns = 0;
    std::vector<TypeDesc> members;
};

// What resource records may point at: the states of each pass, and of each element
// of each sampler parameter (their typedef types).
using StateTypes = std::vector<uint32_t>;

class EffectWalk {
public:
    EffectWalk(const uint8_t* data, size_t size) : file_(data, size), data_(nullptr, 0) {}

    bool Check()
    {
        uint32_t tag = 0, dataSize = 0;
        if (!file_.Dword(0, tag) || tag != kEffectTag || !file_.Dword(4, dataSize) || !file_.Fits(8, dataSize))
            return false;
        data_ = ByteView(file_.At(8), dataSize);
        budget_ = kVisitsPerByte * file_.Size() + 4096;
        cursor_ = 8 + uint64_t{dataSize};
        uint32_t parameterCount = 0, techniqueCount = 0, shaderCount = 0;
        if (!Next(parameterCount) || !Next(techniqueCount) || !Next(shaderCount) || !Next(objectCount_)) return false;
        // Every object needs at least one DWORD of the file: a larger count is hostile.
        if (objectCount_ > file_.Size()) return false;
        objectTypes_.assign(objectCount_, kVoid);
        return Parameters(parameterCount) && Techniques(techniqueCount) && BlobsAndResources();
    }

private:
    // [structured area] the loader reads it in sequence.
    bool Next(uint32_t& out)
    {
        if (!file_.Dword(cursor_, out)) return false;
        cursor_ += 4;
        return true;
    }
    // A count of records of at least `recordSize` bytes that the rest of the file can hold.
    bool NextCount(uint32_t& count, uint32_t recordSize)
    {
        return Next(count) && uint64_t{count} * recordSize <= file_.Size() - cursor_;
    }
    // Bytes of a blob or resource record's data, padded to 4.
    bool NextData(uint32_t size, const uint8_t*& data)
    {
        const uint64_t padded = (uint64_t{size} + 3) & ~uint64_t{3};
        if (!file_.Fits(cursor_, padded)) return false;
        data = file_.At(cursor_);
        cursor_ += padded;
        return true;
    }

    bool Parameters(uint32_t count)
    {
        if (uint64_t{count} * 16 > file_.Size()) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
            TypeDesc type;
            std::vector<StateTypes> samplerStates;
            if (!Next(typeOffset) || !Next(valueOffset) || !Next(flags) || !Next(annotations)) return false;
            if (!Typedef(typeOffset, 0, type) || !Value(type, valueOffset, 0, &samplerStates)) return false;
            if (!Annotations(annotations)) return false;
            parameters_.push_back(std::move(samplerStates));
        }
        return true;
    }

    bool Annotations(uint32_t count)
    {
        if (uint64_t{count} * 8 > file_.Size() - cursor_) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t typeOffset = 0, valueOffset = 0;
            TypeDesc type;
            if (!Next(typeOffset) || !Next(valueOffset) || !Typedef(typeOffset, 0, type) ||
                !Value(type, valueOffset, 0, nullptr))
                return false;
        }
        return true;
    }

    bool Techniques(uint32_t count)
    {
        if (uint64_t{count} * 12 > file_.Size() - cursor_) return false;
        for (uint32_t t = 0; t < count; ++t) {
            uint32_t name = 0, annotations = 0, passCount = 0;
            if (!Next(name) || !Name(name) || !Next(annotations) || !Annotations(annotations) ||
                !NextCount(passCount, 12))
                return false;
            std::vector<StateTypes>& passes = techniques_.emplace_back();
            for (uint32_t p = 0; p < passCount; ++p) {
                uint32_t passName = 0, passAnnotations = 0, states = 0;
                if (!Next(passName) || !Name(passName) || !Next(passAnnotations) || !Annotations(passAnnotations) ||
                    !NextCount(states, 16))
                    return false;
                StateTypes& types = passes.emplace_back();
                for (uint32_t s = 0; s < states; ++s) {
                    uint32_t id = 0, index = 0, typeOffset = 0, valueOffset = 0;
                    if (!Next(id) || !Next(index) || !Next(typeOffset) || !Next(valueOffset)) return false;
                    uint32_t type = 0;
                    if (!State(id, index, typeOffset, valueOffset, 0, type)) return false;
                    types.push_back(type);
                }
            }
        }
        return true;
    }

    // Both counts first, then the blob records, then the resource records.
    bool BlobsAndResources()
    {
        uint32_t blobs = 0, resources = 0;
        if (!Next(blobs) || !NextCount(resources, 24) || uint64_t{blobs} * 8 > file_.Size() - cursor_) return false;
        for (uint32_t i = 0; i < blobs; ++i) {
            uint32_t id = 0, size = 0;
            const uint8_t* bytes = nullptr;
            if (!Next(id) || id >= objectCount_ || !Next(size) || !NextData(size, bytes)) return false;
            if (size != 0 && IsShader(objectTypes_[id]) && !IsWellFormedShader(bytes, size)) return false;
        }
        for (uint32_t i = 0; i < resources; ++i) {
            uint32_t technique = 0, pass = 0, element = 0, state = 0, kind = 0, size = 0;
            const uint8_t* bytes = nullptr;
            if (!Next(technique) || !Next(pass) || !Next(element) || !Next(state) || !Next(kind) || !Next(size) ||
                !NextData(size, bytes))
                return false;
            const uint32_t* stateType = ResourceState(technique, pass, element, state);
            // Kind 1 names a parameter; kind 0 on a shader state is its bytecode. Kind 0 on
            // any other state and kind 2 are preshader expressions, which cannot be checked.
            if (!stateType) return false;
            if (kind == 1 && (size == 0 || bytes[size - 1] != 0)) return false;
            if (kind == 0 && (!IsShader(*stateType) || (size != 0 && !IsWellFormedShader(bytes, size)))) return false;
            if (kind > 1) return false;
        }
        return true;
    }

    // The state a resource record names, or null: a pass state, or with technique
    // 0xFFFFFFFF a state of a sampler parameter's element (pass = the parameter).
    const uint32_t* ResourceState(uint32_t technique, uint32_t pass, uint32_t element, uint32_t state) const
    {
        const StateTypes* states = nullptr;
        if (technique == 0xFFFFFFFF) {
            if (pass >= parameters_.size() || parameters_[pass].empty()) return nullptr;
            // A non-array sampler ignores the element index, as the loader does.
            const auto& elements = parameters_[pass];
            if (elements.size() > 1 && element >= elements.size()) return nullptr;
            states = &elements[elements.size() == 1 ? 0 : element];
        } else {
            if (technique >= techniques_.size() || pass >= techniques_[technique].size()) return nullptr;
            states = &techniques_[technique][pass];
        }
        return state < states->size() ? &(*states)[state] : nullptr;
    }

    // [data area]
    bool Name(uint32_t offset) const { return String(offset, true); }
    // A string record: length n (with the NUL) and n bytes ending in the NUL; n = 0 is
    // "no string", allowed where the name is optional.
    bool String(uint32_t offset, bool required) const
    {
        uint32_t length = 0;
        if (!data_.Dword(offset, length)) return false;
        if (length == 0) return !required;
        return data_.Fits(uint64_t{offset} + 4, length) && *data_.At(uint64_t{offset} + 4 + length - 1) == 0;
    }

    bool Spend() const
    {
        if (budget_ == 0) return false;
        --budget_;
        return true;
    }

    // A typedef; parameters, annotations and struct members must be named (the loader
    // compares their names without checking for none), state typedefs need not.
    bool Typedef(uint32_t offset, int depth, TypeDesc& type, bool named = true) const
    {
        uint32_t name = 0, semantic = 0;
        if (!Spend() || depth > kMaxTypeDepth || !data_.Dword(offset, type.type) || !data_.Dword(offset + 4, type.cls) ||
            !data_.Dword(offset + 8, name) || !data_.Dword(offset + 12, semantic) ||
            !data_.Dword(offset + 16, type.elements))
            return false;
        if (!String(name, named) || !String(semantic, false) || type.elements > kMaxElements) return false;
        if (IsNumeric(type.cls)) {
            uint32_t first = 0, second = 0;
            if (!data_.Dword(offset + 20, first) || !data_.Dword(offset + 24, second)) return false;
            type.rows = type.cls == kVector ? second : first;
            type.columns = type.cls == kVector ? first : second;
            return type.type >= kBool && type.type <= kFloat && type.rows >= 1 && type.rows <= 4 &&
                   type.columns >= 1 && type.columns <= 4;
        }
        if (type.cls == kObject) return type.type >= kString && type.type <= kVertexShader;
        if (type.cls != kStruct) return false;
        uint32_t members = 0;
        if (!data_.Dword(offset + 20, members) || members == 0 || members > kMaxStructMembers) return false;
        uint64_t memberOffset = uint64_t{offset} + 24;
        for (uint32_t i = 0; i < members; ++i) {
            TypeDesc& member = type.members.emplace_back();
            if (memberOffset > 0xFFFFFFFFu || !Typedef(static_cast<uint32_t>(memberOffset), depth + 1, member))
                return false;
            memberOffset += TypedefSize(member);
        }
        return true;
    }

    static uint64_t TypedefSize(const TypeDesc& type)
    {
        if (IsNumeric(type.cls)) return 28;
        if (type.cls == kObject) return 20;
        uint64_t size = 24;
        for (const TypeDesc& member : type.members) size += TypedefSize(member);
        return size;
    }

    // The value of `type` at `offset`; its size in `size`. Sampler states of each element
    // go to `samplerStates` when asked (top-level parameters).
    bool Value(const TypeDesc& type, uint64_t offset, int depth, std::vector<StateTypes>* samplerStates,
               uint64_t* size = nullptr)
    {
        const uint64_t elements = type.elements == 0 ? 1 : type.elements;
        uint64_t used = 0;
        if (IsNumeric(type.cls)) {
            used = elements * type.rows * type.columns * 4;
            if (!data_.Fits(offset, used)) return false;
        } else if (type.cls == kObject && IsSampler(type.type)) {
            // Only a parameter, annotation or pass state holds a sampler: one inside a
            // sampler state or a struct would let a few bytes nest samplers into an
            // exponential walk.
            if (depth > 0) return false;
            for (uint64_t e = 0; e < elements; ++e) {
                StateTypes types;
                uint32_t states = 0;
                if (!data_.Dword(offset + used, states) || !data_.Fits(offset + used + 4, uint64_t{states} * 16))
                    return false;
                for (uint32_t s = 0; s < states; ++s) {
                    if (!Spend()) return false;
                    const uint64_t record = offset + used + 4 + uint64_t{s} * 16;
                    uint32_t id = 0, index = 0, typeOffset = 0, valueOffset = 0, stateType = 0;
                    data_.Dword(record, id);
                    data_.Dword(record + 4, index);
                    data_.Dword(record + 8, typeOffset);
                    data_.Dword(record + 12, valueOffset);
                    if (!State(id, index, typeOffset, valueOffset, depth + 1, stateType)) return false;
                    types.push_back(stateType);
                }
                used += 4 + uint64_t{states} * 16;
                if (samplerStates) samplerStates->push_back(std::move(types));
            }
        } else if (type.cls == kObject) {
            used = elements * 4;
            for (uint64_t e = 0; e < elements; ++e) {
                // Each id is owned by one value: the loader keeps the last owner it
                // reads, and a second owner could swap a checked shader for one unchecked.
                uint32_t id = 0;
                if (!Spend() || !data_.Dword(offset + e * 4, id) || id >= objectCount_ || objectTypes_[id] != kVoid)
                    return false;
                objectTypes_[id] = type.type;
            }
        } else {
            for (uint64_t e = 0; e < elements; ++e) {
                for (const TypeDesc& member : type.members) {
                    uint64_t memberSize = 0;
                    if (!Spend() || depth > kMaxTypeDepth || !Value(member, offset + used, depth + 1, nullptr, &memberSize))
                        return false;
                    used += memberSize;
                }
            }
        }
        if (size) *size = used;
        return true;
    }

    // A state record: an id of the loader's table, a bounded index, its typedef and value.
    bool State(uint32_t id, uint32_t index, uint32_t typeOffset, uint32_t valueOffset, int depth, uint32_t& type)
    {
        TypeDesc desc;
        if (id >= kStateTableSize || index > kStateIndexLimit || depth > kMaxTypeDepth ||
            !Typedef(typeOffset, 0, desc, false) || !Value(desc, valueOffset, depth, nullptr))
            return false;
        type = desc.type;
        return true;
    }

    ByteView file_;
    ByteView data_;
    uint64_t cursor_ = 0;
    uint32_t objectCount_ = 0;
    mutable uint64_t budget_ = 0;
    std::vector<uint32_t> objectTypes_;           // the type of the value owning each id
    std::vector<std::vector<StateTypes>> parameters_;  // sampler states per element, per parameter
    std::vector<std::vector<StateTypes>> techniques_;  // state types per pass, per technique
};

}  // namespace

bool IsWellFormedEffect(const uint8_t* data, size_t size)
{
    if (!data) return false;
    return EffectWalk(data, size).Check();
}
