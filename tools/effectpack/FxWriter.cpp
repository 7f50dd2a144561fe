// fx_2_0 writer. Index:
//   [types]     typedef and value-record helpers on the data area
//   [params]    parameter records, with sampler states and texture objects
//   [passes]    technique and pass records, shader objects
//   [assemble]  header, data area, structured area, blobs, resources
#include "FxWriter.h"

#include <cstring>

namespace {

// D3DXPARAMETER_TYPE / D3DXPARAMETER_CLASS values of the typedef records.
constexpr uint32_t kTypeInt = 2, kTypeFloat = 3, kTypeTexture = 5, kTypeSampler2D = 12;
constexpr uint32_t kTypePixelShader = 15, kTypeVertexShader = 16;
constexpr uint32_t kClassScalar = 0, kClassVector = 1, kClassMatrixRows = 2, kClassObject = 4;
constexpr uint32_t kStateVertexShader = 146, kStatePixelShader = 147, kStateTexture = 164;
constexpr uint32_t kSamplerStateIndex = 0x100;  // what the reference compiler writes; ignored on load
// Fills a resource field that does not apply: the technique of a sampler's texture link, or the
// element of a pass's shader.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;
// Tells what a resource's payload is: shader tokens for the first, the name of a texture parameter
// for the second.
constexpr uint32_t kKindData = 0, kKindParameterName = 1;

// [types]
class DataArea {
public:
    DataArea() { Dword(0); }  // offset 0 then reads as "no string"

    // Byte offset at which the next dword will land. Records refer to names, types and values by
    // these offsets, so it has to be taken before appending.
    uint32_t Offset() const { return uint32_t(dwords_.size() * 4); }
    const std::vector<uint32_t>& Dwords() const { return dwords_; }

    uint32_t Dword(uint32_t value)
    {
        const uint32_t at = Offset();
        dwords_.push_back(value);
        return at;
    }

    // The stored length counts the terminating zero, and the returned offset is that of the
    // length. "abc" gives 4 and one dword of text; "abcd" gives 5 and two dwords, the second
    // padded with zeros.
    uint32_t String(const std::string& text)
    {
        const uint32_t at = Dword(uint32_t(text.size() + 1));
        AppendBytes(dwords_, text.c_str(), text.size() + 1);
        return at;
    }

    // Stores no count in front of the floats: the typedef's rows and columns give it.
    uint32_t Floats(const std::vector<float>& values)
    {
        const uint32_t at = Offset();
        AppendBytes(dwords_, values.data(), values.size() * sizeof(float));
        return at;
    }

    // A numeric typedef; VECTOR stores columns before rows, the others rows first.
    uint32_t NumericType(uint32_t type, uint32_t cls, uint32_t name, uint32_t rows, uint32_t cols)
    {
        const uint32_t at = ObjectType(type, cls, name);
        if (cls == kClassVector) {
            Dword(cols);
            Dword(rows);
        } else {
            Dword(rows);
            Dword(cols);
        }
        return at;
    }

    // NumericType puts its two dimensions directly behind these five dwords, so nothing else may
    // be appended in between.
    uint32_t ObjectType(uint32_t type, uint32_t cls, uint32_t name)
    {
        const uint32_t at = Dword(type);
        Dword(cls);
        Dword(name);
        Dword(0);  // semantic
        Dword(0);  // element count: not an array
        return at;
    }

    // Rounds up to whole dwords, so 5 bytes take (5 + 3) / 4 = 2. The resize zeroes the new dwords
    // first, which keeps the padding bytes the same from run to run.
    static void AppendBytes(std::vector<uint32_t>& out, const void* data, size_t size)
    {
        const size_t first = out.size();
        out.resize(first + (size + 3) / 4, 0);
        std::memcpy(out.data() + first, data, size);
    }

private:
    std::vector<uint32_t> dwords_;
};

// `type` and `value` are offsets into the data area, not the state's value itself.
struct StateRecord {
    uint32_t id, index, type, value;
};

// Payload and size can differ: the name "Noise" has a size of 6 with its terminating zero, but
// fills two dwords.
struct Resource {
    uint32_t technique, pass, element, state, kind;
    std::vector<uint32_t> data;  // padded payload
    uint32_t size;               // unpadded byte size
};

// Gathers the sections side by side while offsets and object ids are handed out, and Finish then
// joins them. `structured` is one unbroken run, so all parameters have to be added before the
// first technique, and both in the order of the effect, since their position is their index.
struct Writer {
    DataArea data;
    std::vector<uint32_t> structured;  // parameter and technique records
    std::vector<uint32_t> blobs;
    uint32_t blobCount = 0;
    std::vector<Resource> resources;
    uint32_t nextObject = 1;  // id 0 is never used
    uint32_t shaderCount = 0;

    uint32_t DwordStateType() { return data.NumericType(kTypeInt, kClassMatrixRows, 0, 1, 1); }

    // The index is passed separately because sampler states are written with kSamplerStateIndex,
    // while pass states keep their own.
    StateRecord ValueState(const FxState& state, uint32_t index)
    {
        const uint32_t value = data.Dword(state.value);
        return {state.id, index, DwordStateType(), value};
    }

    static void PutStates(std::vector<uint32_t>& out, const std::vector<StateRecord>& states)
    {
        for (const StateRecord& s : states) out.insert(out.end(), {s.id, s.index, s.type, s.value});
    }

    // [params]
    uint32_t NumericValueType(const FxParameter& p, uint32_t name)
    {
        switch (p.type) {
        case ParameterType::Float: return data.NumericType(kTypeFloat, kClassScalar, name, 1, 1);
        case ParameterType::Float4x4: return data.NumericType(kTypeFloat, kClassMatrixRows, name, 4, 4);
        // Float3 comes here as 1 row and 3 columns, which NumericType stores as 3, then 1.
        default: return data.NumericType(kTypeFloat, kClassVector, name, 1, uint32_t(FloatCount(p.type)));
        }
    }

    void Texture(uint32_t name, uint32_t& type, uint32_t& value)
    {
        type = data.ObjectType(kTypeTexture, kClassObject, name);
        const uint32_t id = nextObject++;
        value = data.Dword(id);
        blobs.insert(blobs.end(), {id, 0});  // the size-0 entry the reference compiler writes
        ++blobCount;
    }

    void Sampler(const FxParameter& p, uint32_t parameterIndex, uint32_t name, uint32_t& type, uint32_t& value)
    {
        // The loader finds the records straight after their count, so they are gathered here
        // first. Making each record appends its value and typedef to the data area, which would
        // otherwise end up between the records.
        std::vector<StateRecord> states;
        const uint32_t textureValue = data.Dword(nextObject++);  // its own id, never the texture's
        states.push_back({kStateTexture, kSamplerStateIndex, data.ObjectType(kTypeTexture, kClassObject, 0),
                          textureValue});
        // With no technique to name, the second field carries the parameter's index instead of a
        // pass. State 0 is the texture state, so that one has to stay first in `states`.
        Resource link{kNoIndex, parameterIndex, 0, 0, kKindParameterName, {}, uint32_t(p.samplerTexture.size() + 1)};
        DataArea::AppendBytes(link.data, p.samplerTexture.c_str(), p.samplerTexture.size() + 1);
        resources.push_back(std::move(link));
        for (const FxState& s : p.samplerStates) states.push_back(ValueState(s, kSamplerStateIndex));
        type = data.ObjectType(kTypeSampler2D, kClassObject, name);
        value = data.Dword(uint32_t(states.size()));
        std::vector<uint32_t> records;
        PutStates(records, states);
        for (uint32_t dw : records) data.Dword(dw);
    }

    void Parameter(const FxParameter& p, uint32_t index)
    {
        const uint32_t name = data.String(p.name);
        uint32_t type = 0, value = 0;
        if (p.type == ParameterType::Texture) {
            Texture(name, type, value);
        } else if (p.type == ParameterType::Sampler) {
            Sampler(p, index, name, type, value);
        } else {
            type = NumericValueType(p, name);
            std::vector<float> values = p.value;
            values.resize(FloatCount(p.type), 0.0f);  // the loader always copies the full size
            value = data.Floats(values);
        }
        structured.insert(structured.end(), {type, value, 0, 0});  // flags, annotations
    }

    // [passes]
    StateRecord ShaderState(uint32_t stateId, uint32_t shaderType, const std::vector<uint32_t>& code,
                            uint32_t technique, uint32_t pass, uint32_t stateIndex)
    {
        // The state's value is only this id; the bytecode itself travels in the resource, which
        // points back by technique, pass and state position.
        const uint32_t id = nextObject++;
        ++shaderCount;
        const uint32_t value = data.Dword(id);
        const uint32_t type = data.ObjectType(shaderType, kClassObject, 0);
        resources.push_back({technique, pass, kNoIndex, stateIndex, kKindData, code, uint32_t(code.size() * 4)});
        return {stateId, 0, type, value};
    }

    void Pass(const FxPass& pass, uint32_t technique, uint32_t passIndex)
    {
        const uint32_t name = data.String(pass.name);
        std::vector<StateRecord> states;
        for (const FxState& s : pass.states) states.push_back(ValueState(s, s.index));
        // Shaders come after the plain states, and the size is read before the push, so it is the
        // position the new record will get. With eight plain states and both shaders, the vertex
        // shader is state 8 and the pixel shader state 9.
        if (!pass.vertexShader.empty())
            states.push_back(ShaderState(kStateVertexShader, kTypeVertexShader, pass.vertexShader, technique, passIndex,
                                         uint32_t(states.size())));
        if (!pass.pixelShader.empty())
            states.push_back(ShaderState(kStatePixelShader, kTypePixelShader, pass.pixelShader, technique, passIndex,
                                         uint32_t(states.size())));
        structured.insert(structured.end(), {name, 0, uint32_t(states.size())});
        PutStates(structured, states);
    }

    void Technique(const FxTechnique& technique, uint32_t index)
    {
        // The header goes in before the passes, because each Pass call appends its own records to
        // `structured` right behind it.
        structured.insert(structured.end(), {data.String(technique.name), 0, uint32_t(technique.passes.size())});
        for (size_t p = 0; p < technique.passes.size(); ++p) Pass(technique.passes[p], index, uint32_t(p));
    }

    // [assemble]
    std::vector<uint8_t> Finish(const FxEffect& effect) const
    {
        // The second dword is the byte size of the data area. Offsets count from the start of that
        // area, after these two dwords, so they need no adjusting here.
        std::vector<uint32_t> out{0xFEFF0901, uint32_t(data.Dwords().size() * 4)};
        out.insert(out.end(), data.Dwords().begin(), data.Dwords().end());
        // `nextObject` is one past the last id given out: with ids 1 to 5 in use, 6 is written.
        out.insert(out.end(), {uint32_t(effect.parameters.size()), uint32_t(effect.techniques.size()), shaderCount,
                               nextObject});
        out.insert(out.end(), structured.begin(), structured.end());
        out.insert(out.end(), {blobCount, uint32_t(resources.size())});
        out.insert(out.end(), blobs.begin(), blobs.end());
        for (const Resource& r : resources) {
            // The size written is the unpadded one, while the payload behind it fills whole
            // dwords, so a reader must round up to reach the next resource.
            out.insert(out.end(), {r.technique, r.pass, r.element, r.state, r.kind, r.size});
            out.insert(out.end(), r.data.begin(), r.data.end());
        }
        std::vector<uint8_t> bytes(out.size() * 4);
        // Copies the dwords in the machine's own byte order; the tag comes out as 01 09 FF FE on a
        // little-endian one.
        std::memcpy(bytes.data(), out.data(), bytes.size());
        return bytes;
    }
};

}  // namespace

// Runs the parameters, then the techniques, through one Writer, so that object ids and data
// offsets are shared by the whole effect.
std::vector<uint8_t> WriteFxEffect(const FxEffect& effect)
{
    Writer writer;
    for (size_t i = 0; i < effect.parameters.size(); ++i) writer.Parameter(effect.parameters[i], uint32_t(i));
    for (size_t t = 0; t < effect.techniques.size(); ++t) writer.Technique(effect.techniques[t], uint32_t(t));
    return writer.Finish(effect);
}
