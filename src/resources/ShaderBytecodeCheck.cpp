#include "resources/ShaderBytecodeCheck.h"

#include "resources/ByteView.h"

// Index: [tokens] [opcodes] [constant table] [walks]

namespace {

// [tokens] ---------------------------------------------------------------------------
constexpr uint32_t kEndToken = 0x0000FFFF;
constexpr uint32_t kCommentOpcode = 0xFFFE;
constexpr uint32_t kPhaseOpcode = 0xFFFD;
constexpr uint32_t kCtabTag = 0x42415443;  // 'CTAB'
constexpr uint32_t kPreshaderTag = 0x53455250;  // 'PRES': an expression program D3DX runs
constexpr uint64_t kMaxConstantBytes = 1u << 20;
// Type records the constant table's walk may visit per byte: members can share one
// record, so nesting would otherwise grow exponentially.
constexpr uint64_t kTypeVisitsPerByte = 4;
constexpr uint32_t kCtabHeaderSize = 28;
constexpr uint32_t kRelativeAddress = 1u << 13;  // on an operand: an address token follows (model 2 on)
constexpr uint32_t kPredicated = 1u << 28;       // on an instruction: a predicate operand follows
constexpr int kMaxTypeDepth = 8;
// Registers each constant-table register set reaches: bool, int4, float4, sampler.
constexpr uint32_t kRegisterLimits[4] = {16, 16, 256, 16};

uint32_t CommentLength(uint32_t token) { return (token >> 16) & 0x7FFF; }

// [opcodes] --------------------------------------------------------------------------
struct ShaderVersion {
    bool pixel = false;
    uint32_t major = 0, minor = 0;
};

// How an instruction's tokens after the opcode token are made up.
struct Operands {
    uint32_t operands = 0;  // register operands (each may carry an address token)
    uint32_t literals = 0;  // raw tokens after them (def, defi, defb)
    uint32_t rawFirst = 0;  // raw tokens before them (dcl's usage token)
};

// The operands of `opcode` in `version`, or false for an opcode the model does not know.
bool OperandsOf(uint32_t opcode, const ShaderVersion& version, Operands& out)
{
    const bool ps = version.pixel;
    const uint32_t major = version.major, minor = version.minor;
    switch (opcode) {
    case 0: case 28: case 29: case 39: case 42: case 43: case 44: case kPhaseOpcode:  // nop ret endloop endrep else endif break phase
        out = {0, 0, 0};
        return true;
    case 1: case 6: case 7: case 14: case 15: case 16: case 19: case 35: case 36: case 46: case 78: case 79:
    case 91: case 92:  // mov rcp rsq exp log lit frc abs nrm mova expp logp dsx dsy
        out = {2, 0, 0};
        return true;
    case 2: case 3: case 5: case 8: case 9: case 10: case 11: case 12: case 13: case 17: case 20: case 21: case 22:
    case 23: case 24: case 32: case 33: case 94: case 95:  // add sub mul dp3 dp4 min max slt sge dst m4x4..m3x2 pow crs setp texldl
        out = {3, 0, 0};
        return true;
    case 4: case 18: case 34: case 80: case 88: case 90:  // mad lrp sgn cnd cmp dp2add
        out = {4, 0, 0};
        return true;
    case 25: case 30: case 38: case 40: case 96:  // call label rep if breakp
        out = {1, 0, 0};
        return true;
    case 26: case 27: case 41: case 45:  // callnz loop ifc breakc
        out = {2, 0, 0};
        return true;
    case 31: out = {1, 0, 1}; return true;   // dcl: usage token, register
    case 47: out = {1, 1, 0}; return true;   // defb
    case 48: case 81: out = {1, 4, 0}; return true;  // defi, def
    case 37: out = {major == 2 ? 4u : 2u, 0, 0}; return major >= 2;  // sincos
    case 93: out = {5, 0, 0}; return true;   // texldd
    case 89: out = {3, 0, 0}; return ps;     // bem
    case 64:  // texcoord (texcrd from 1.4)
        out = {ps && major == 1 && minor >= 4 ? 2u : 1u, 0, 0};
        return ps && major == 1;
    case 65: out = {1, 0, 0}; return ps;  // texkill
    case 66:  // tex: texld from 1.4 with a source, from 2.0 with a sampler too
        out = {major >= 2 ? 3u : minor >= 4 ? 2u : 1u, 0, 0};
        return ps;
    case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 77: case 82: case 83: case 84:
    case 85: case 86:  // the shader model 1 texture address operations
        out = {2, 0, 0};
        return ps && major == 1;
    case 76: out = {3, 0, 0}; return ps && major == 1;  // texm3x3spec
    case 87: out = {1, 0, 0}; return ps && major == 1;  // texdepth
    default: return false;
    }
}

// Whether a register operand token names a register of a type the shader's kind has, at
// an index within that type's file: the shader compilers index name tables by both
// without a check (a pixel shader's "rasterizer output" 5 reads past one).
bool RegisterFits(uint32_t token, const ShaderVersion& version)
{
    if (!(token & 0x80000000u)) return false;  // every operand token has bit 31 set
    const uint32_t type = ((token >> 28) & 0x7) | ((token >> 8) & 0x18);
    const uint32_t index = token & 0x7FF;
    const bool ps = version.pixel;
    switch (type) {
    case 0: return index < 32;                                  // temporary
    case 1: return index < (ps ? 10u : 16u);                    // input
    case 2: case 11: case 12: case 13: return index < 256;      // float constant (four banks)
    case 3: return ps ? index < 8 : index == 0;                 // texture (ps), address (vs)
    case 4: return !ps && index < 3;                            // position, fog, point size
    case 5: return !ps && index < 2;                            // vertex colours out
    case 6: return !ps && index < 12;                           // texture coordinates out
    case 7: case 14: return index < 16;                         // integer, boolean constant
    case 8: return ps && index < 4;                             // colour out
    case 9: return ps && index == 0;                            // depth out
    case 10: return index < 16;                                 // sampler
    case 15: case 19: return index == 0;                        // loop counter, predicate
    case 17: return ps && index < 2;                            // position, face
    case 18: return index < 2048;                               // label
    default: return false;                                      // unused numbers
    }
}

// [constant table] -------------------------------------------------------------------
// A type record and the bytes of its default value (at most kMaxConstantBytes).
bool CtabType(const ByteView& ctab, uint32_t offset, int depth, uint64_t& budget, uint64_t& bytes)
{
    uint16_t cls = 0, type = 0, rows = 0, columns = 0, elements = 0, members = 0;
    uint32_t memberInfo = 0;
    if (budget == 0) return false;
    --budget;
    if (depth > kMaxTypeDepth || !ctab.Word(offset, cls) || !ctab.Word(offset + 2, type) ||
        !ctab.Word(offset + 4, rows) || !ctab.Word(offset + 6, columns) || !ctab.Word(offset + 8, elements) ||
        !ctab.Word(offset + 10, members) || !ctab.Dword(offset + 12, memberInfo))
        return false;
    if (cls > 5 || type > 16 || rows > 4 || columns > 4) return false;
    const uint64_t count = elements == 0 ? 1 : elements;
    if (cls != 5) {  // not a struct
        bytes = count * rows * columns * 4;
        return true;
    }
    if (!ctab.Fits(memberInfo, uint64_t{members} * 8)) return false;
    uint64_t memberBytes = 0;
    for (uint32_t i = 0; i < members; ++i) {
        uint32_t name = 0, typeInfo = 0;
        uint64_t size = 0;
        if (!ctab.Dword(memberInfo + i * 8, name) || !ctab.Dword(memberInfo + i * 8 + 4, typeInfo) ||
            !ctab.CString(name) || !CtabType(ctab, typeInfo, depth + 1, budget, size))
            return false;
        memberBytes += size;
        if (memberBytes > kMaxConstantBytes) return false;
    }
    bytes = count * memberBytes;
    return bytes <= kMaxConstantBytes;
}

// A table whose header size is not 28 is ignored by D3DX, so it passes as it is.
bool Ctab(const ByteView& ctab)
{
    uint32_t headerSize = 0, creator = 0, constants = 0, info = 0, target = 0;
    if (!ctab.Dword(0, headerSize)) return false;
    if (headerSize != kCtabHeaderSize) return true;
    if (!ctab.Dword(4, creator) || !ctab.Dword(12, constants) || !ctab.Dword(16, info) || !ctab.Dword(24, target))
        return false;
    if ((creator != 0 && !ctab.CString(creator)) || (target != 0 && !ctab.CString(target))) return false;
    if (!ctab.Fits(info, uint64_t{constants} * 20)) return false;
    uint64_t budget = kTypeVisitsPerByte * ctab.Size() + 64;
    for (uint32_t i = 0; i < constants; ++i) {
        const uint64_t entry = info + uint64_t{i} * 20;
        uint32_t name = 0, typeInfo = 0, defaultValue = 0;
        uint16_t set = 0, index = 0, count = 0;
        uint64_t bytes = 0;
        if (!ctab.Dword(entry, name) || !ctab.Word(entry + 4, set) || !ctab.Word(entry + 6, index) ||
            !ctab.Word(entry + 8, count) || !ctab.Dword(entry + 12, typeInfo) || !ctab.Dword(entry + 16, defaultValue))
            return false;
        if (!ctab.CString(name) || set > 3 || uint32_t{index} + count > kRegisterLimits[set]) return false;
        if (!CtabType(ctab, typeInfo, 0, budget, bytes)) return false;
        if (defaultValue != 0 && !ctab.Fits(defaultValue, bytes)) return false;
    }
    return true;
}

// [walks] ----------------------------------------------------------------------------
// D3DX's walk: token by token, skipping comments, to the end token; the first comment
// tagged "CTAB" is its constant table. Answers the end token's index, or 0.
uint64_t CommentWalk(const ByteView& code, uint64_t tokens)
{
    bool tableSeen = false;
    for (uint64_t i = 1; i < tokens; ++i) {
        uint32_t token = 0;
        code.Dword(i * 4, token);
        if (token == kEndToken) return i;
        if ((token & 0xFFFF) != kCommentOpcode) continue;
        const uint64_t length = CommentLength(token);
        if (i + length >= tokens) return 0;
        uint32_t tag = 0;
        if (length >= 1 && code.Dword((i + 1) * 4, tag) && tag == kPreshaderTag) return 0;
        if (!tableSeen && length >= 1 && tag == kCtabTag) {
            tableSeen = true;
            if (!Ctab(ByteView(code.At((i + 2) * 4), static_cast<size_t>((length - 1) * 4)))) return 0;
        }
        i += length;
    }
    return 0;
}

// The runtime's walk: instruction by instruction with each opcode's operands. Answers
// the end token's index, or 0 for an unknown opcode, an operand beyond the bytes or
// (from model 2 on) a length field that disagrees with the operands.
uint64_t InstructionWalk(const ByteView& code, uint64_t tokens, const ShaderVersion& version)
{
    const bool lengthField = version.major >= 2;
    for (uint64_t i = 1; i < tokens;) {
        uint32_t token = 0;
        code.Dword(i * 4, token);
        if (token == kEndToken) return i;
        const uint32_t opcode = token & 0xFFFF;
        if (opcode == kCommentOpcode) {
            i += 1 + uint64_t{CommentLength(token)};
            continue;
        }
        Operands shape;
        if (!OperandsOf(opcode, version, shape)) return 0;
        uint64_t next = i + 1 + shape.rawFirst;
        const uint32_t operands = shape.operands + ((token & kPredicated) ? 1 : 0);
        for (uint32_t k = 0; k < operands; ++k) {
            uint32_t operand = 0;
            if (!code.Dword(next * 4, operand) || !RegisterFits(operand, version)) return 0;
            if (lengthField && (operand & kRelativeAddress)) {
                uint32_t address = 0;
                if (!code.Dword((next + 1) * 4, address) || !RegisterFits(address, version)) return 0;
                next += 2;
            } else {
                next += 1;
            }
        }
        next += shape.literals;
        if (next > tokens) return 0;
        if (lengthField && next - i - 1 != ((token >> 24) & 0xF)) return 0;
        i = next;
    }
    return 0;
}

}  // namespace

bool IsWellFormedShader(const uint8_t* data, uint64_t size)
{
    const uint64_t tokens = size / 4;
    if (!data || tokens < 2) return false;
    const ByteView code(data, static_cast<size_t>(tokens * 4));
    uint32_t versionToken = 0;
    code.Dword(0, versionToken);
    const uint32_t kind = versionToken >> 16;
    const ShaderVersion version{kind == 0xFFFF, (versionToken >> 8) & 0xFF, versionToken & 0xFF};
    if ((kind != 0xFFFF && kind != 0xFFFE) || version.major < 1 || version.major > 3) return false;
    const uint64_t end = CommentWalk(code, tokens);
    return end != 0 && InstructionWalk(code, tokens, version) == end;
}
