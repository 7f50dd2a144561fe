// State table. Index:
//   [words]   the value words of each enumeration
//   [render]  render states 0-102
//   [stage]   texture-stage states 103-120
//   [sampler] sampler states 165-177
#include "StateNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

// Words, like the state names in the tables, must be written in capitals: SameWord raises only the
// text from the description.
struct ValueWord {
    const char* word;
    uint32_t value;
};

// Defined outside the unnamed namespace because StateInfo in the header points to this very type;
// inside it, a separate type would result.
struct ValueWords {
    // Filled during static initialisation, so a lookup from another file's static initialiser may
    // find it still empty.
    std::vector<ValueWord> list;
};

namespace {

// [words]
const ValueWords kBlend{{{"ZERO", 1}, {"ONE", 2}, {"SRCCOLOR", 3}, {"INVSRCCOLOR", 4}, {"SRCALPHA", 5},
                         {"INVSRCALPHA", 6}, {"DESTALPHA", 7}, {"INVDESTALPHA", 8}, {"DESTCOLOR", 9},
                         {"INVDESTCOLOR", 10}, {"SRCALPHASAT", 11}, {"BOTHSRCALPHA", 12}, {"BOTHINVSRCALPHA", 13},
                         {"BLENDFACTOR", 14}, {"INVBLENDFACTOR", 15}}};
const ValueWords kBlendOp{{{"ADD", 1}, {"SUBTRACT", 2}, {"REVSUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}}};
const ValueWords kCull{{{"NONE", 1}, {"CW", 2}, {"CCW", 3}}};
const ValueWords kCompare{{{"NEVER", 1}, {"LESS", 2}, {"EQUAL", 3}, {"LESSEQUAL", 4}, {"GREATER", 5},
                           {"NOTEQUAL", 6}, {"GREATEREQUAL", 7}, {"ALWAYS", 8}}};
const ValueWords kFill{{{"POINT", 1}, {"WIREFRAME", 2}, {"SOLID", 3}}};
const ValueWords kShade{{{"FLAT", 1}, {"GOURAUD", 2}, {"PHONG", 3}}};
// TRUE and FALSE need no entry, as ParseStateValue turns them into 1 and 0 for every state.
const ValueWords kZBuffer{{{"USEW", 2}}};
// Lists are kept per kind of state because the same word differs between them: ZERO is 2 here and
// 1 in kBlend.
const ValueWords kStencilOp{{{"KEEP", 1}, {"ZERO", 2}, {"REPLACE", 3}, {"INCRSAT", 4}, {"DECRSAT", 5},
                             {"INVERT", 6}, {"INCR", 7}, {"DECR", 8}}};
const ValueWords kAddress{{{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRRORONCE", 5}}};
const ValueWords kFilter{{{"NONE", 0}, {"POINT", 1}, {"LINEAR", 2}, {"ANISOTROPIC", 3}, {"PYRAMIDALQUAD", 6},
                          {"GAUSSIANQUAD", 7}}};
// PROJECTED is a flag that Direct3D combines with a count, but a value is a single word or number,
// so COUNT3 with PROJECTED has to be written as 259 (256 + 3).
const ValueWords kTransformFlags{
    {{"DISABLE", 0}, {"COUNT1", 1}, {"COUNT2", 2}, {"COUNT3", 3}, {"COUNT4", 4}, {"PROJECTED", 256}}};
const ValueWords kTextureOp{{{"DISABLE", 1}, {"SELECTARG1", 2}, {"SELECTARG2", 3}, {"MODULATE", 4},
                             {"MODULATE2X", 5}, {"MODULATE4X", 6}, {"ADD", 7}, {"ADDSIGNED", 8},
                             {"ADDSIGNED2X", 9}, {"SUBTRACT", 10}, {"ADDSMOOTH", 11}, {"BLENDDIFFUSEALPHA", 12},
                             {"BLENDTEXTUREALPHA", 13}, {"BLENDFACTORALPHA", 14}, {"BLENDTEXTUREALPHAPM", 15},
                             {"BLENDCURRENTALPHA", 16}, {"PREMODULATE", 17}, {"MODULATEALPHA_ADDCOLOR", 18},
                             {"MODULATECOLOR_ADDALPHA", 19}, {"MODULATEINVALPHA_ADDCOLOR", 20},
                             {"MODULATEINVCOLOR_ADDALPHA", 21}, {"BUMPENVMAP", 22}, {"BUMPENVMAPLUMINANCE", 23},
                             {"DOTPRODUCT3", 24}, {"MULTIPLYADD", 25}, {"LERP", 26}}};
// Direct3D's argument modifiers have no words here; they go in as part of a number, for example
// 0x12 for TEXTURE (2) with the complement flag (0x10).
const ValueWords kTextureArg{{{"DIFFUSE", 0}, {"CURRENT", 1}, {"TEXTURE", 2}, {"TFACTOR", 3}, {"SPECULAR", 4},
                              {"TEMP", 5}, {"CONSTANT", 6}}};

// The scope marks which rows of kPassStates are indexed by stage, since render and texture-stage
// states share that table.
constexpr StateScope R = StateScope::Render, T = StateScope::TextureStage, S = StateScope::Sampler;

// [render] Float-valued render states (fog range, point sizes, tessellation, depth
// bias, tween factor) are left out: their values are not DWORDs.
const StateInfo kPassStates[] = {
    {"ZENABLE", 0, R, &kZBuffer}, {"FILLMODE", 1, R, &kFill}, {"SHADEMODE", 2, R, &kShade},
    {"ZWRITEENABLE", 3, R, nullptr}, {"ALPHATESTENABLE", 4, R, nullptr}, {"LASTPIXEL", 5, R, nullptr},
    {"SRCBLEND", 6, R, &kBlend}, {"DESTBLEND", 7, R, &kBlend}, {"CULLMODE", 8, R, &kCull},
    {"ZFUNC", 9, R, &kCompare}, {"ALPHAREF", 10, R, nullptr}, {"ALPHAFUNC", 11, R, &kCompare},
    {"DITHERENABLE", 12, R, nullptr}, {"ALPHABLENDENABLE", 13, R, nullptr}, {"FOGENABLE", 14, R, nullptr},
    {"SPECULARENABLE", 15, R, nullptr}, {"FOGCOLOR", 16, R, nullptr}, {"FOGTABLEMODE", 17, R, nullptr},
    {"RANGEFOGENABLE", 21, R, nullptr}, {"STENCILENABLE", 22, R, nullptr}, {"STENCILFAIL", 23, R, &kStencilOp},
    {"STENCILZFAIL", 24, R, &kStencilOp}, {"STENCILPASS", 25, R, &kStencilOp}, {"STENCILFUNC", 26, R, &kCompare},
    {"STENCILREF", 27, R, nullptr}, {"STENCILMASK", 28, R, nullptr}, {"STENCILWRITEMASK", 29, R, nullptr},
    {"TEXTUREFACTOR", 30, R, nullptr}, {"WRAP0", 31, R, nullptr}, {"WRAP1", 32, R, nullptr},
    {"WRAP2", 33, R, nullptr}, {"WRAP3", 34, R, nullptr}, {"WRAP4", 35, R, nullptr}, {"WRAP5", 36, R, nullptr},
    {"WRAP6", 37, R, nullptr}, {"WRAP7", 38, R, nullptr}, {"CLIPPING", 47, R, nullptr},
    {"LIGHTING", 48, R, nullptr}, {"AMBIENT", 49, R, nullptr}, {"FOGVERTEXMODE", 50, R, nullptr},
    {"COLORVERTEX", 51, R, nullptr}, {"LOCALVIEWER", 52, R, nullptr}, {"NORMALIZENORMALS", 53, R, nullptr},
    {"CLIPPLANEENABLE", 59, R, nullptr}, {"POINTSPRITEENABLE", 63, R, nullptr},
    {"POINTSCALEENABLE", 64, R, nullptr}, {"MULTISAMPLEANTIALIAS", 68, R, nullptr},
    {"MULTISAMPLEMASK", 69, R, nullptr}, {"COLORWRITEENABLE", 73, R, nullptr}, {"BLENDOP", 75, R, &kBlendOp},
    {"SCISSORTESTENABLE", 78, R, nullptr}, {"ANTIALIASEDLINEENABLE", 80, R, nullptr},
    {"TWOSIDEDSTENCILMODE", 88, R, nullptr}, {"CCW_STENCILFAIL", 89, R, &kStencilOp},
    {"CCW_STENCILZFAIL", 90, R, &kStencilOp}, {"CCW_STENCILPASS", 91, R, &kStencilOp},
    {"CCW_STENCILFUNC", 92, R, &kCompare}, {"COLORWRITEENABLE1", 93, R, nullptr},
    {"COLORWRITEENABLE2", 94, R, nullptr}, {"COLORWRITEENABLE3", 95, R, nullptr}, {"BLENDFACTOR", 96, R, nullptr},
    {"SRGBWRITEENABLE", 97, R, nullptr}, {"SEPARATEALPHABLENDENABLE", 99, R, nullptr},
    {"SRCBLENDALPHA", 100, R, &kBlend}, {"DESTBLENDALPHA", 101, R, &kBlend}, {"BLENDOPALPHA", 102, R, &kBlendOp},
    // [stage]
    {"COLOROP", 103, T, &kTextureOp}, {"COLORARG0", 104, T, &kTextureArg}, {"COLORARG1", 105, T, &kTextureArg},
    {"COLORARG2", 106, T, &kTextureArg}, {"ALPHAOP", 107, T, &kTextureOp}, {"ALPHAARG0", 108, T, &kTextureArg},
    {"ALPHAARG1", 109, T, &kTextureArg}, {"ALPHAARG2", 110, T, &kTextureArg}, {"RESULTARG", 111, T, &kTextureArg},
    {"TEXCOORDINDEX", 116, T, nullptr}, {"TEXTURETRANSFORMFLAGS", 119, T, &kTransformFlags},
    {"CONSTANT", 120, T, nullptr},
};

// [sampler]
const StateInfo kSamplerStates[] = {
    {"ADDRESSU", 165, S, &kAddress}, {"ADDRESSV", 166, S, &kAddress}, {"ADDRESSW", 167, S, &kAddress},
    {"BORDERCOLOR", 168, S, nullptr}, {"MAGFILTER", 169, S, &kFilter}, {"MINFILTER", 170, S, &kFilter},
    {"MIPFILTER", 171, S, &kFilter}, {"MAXMIPLEVEL", 173, S, nullptr}, {"MAXANISOTROPY", 174, S, nullptr},
    {"SRGBTEXTURE", 175, S, nullptr},
};

// Compares without case by raising `a` alone, so `b` must be in capitals already. The cast is
// needed because toupper is undefined for negative char values.
bool SameWord(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    // Both must end together: "SRC" against "SRCALPHA" stops at i = 3 with letters left in `b`, so
    // it is no match.
    return i == a.size() && !b[i];
}

template <size_t N>
const StateInfo* FindIn(const StateInfo (&table)[N], const std::string& name)
{
    // The table is searched from the top and the first match wins, so a name entered twice would
    // hide its later row.
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const StateInfo& s) { return SameWord(name, s.name); });
    return found == std::end(table) ? nullptr : found;
}

std::optional<uint32_t> ParseNumber(const std::string& text)
{
    // from_chars does not accept a 0x prefix, so it is cut off here. A bare "0x" is too short to
    // count as hexadecimal and then fails as decimal, because the x is left over.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // The whole text must be one number that fits 32 bits: "12px" leaves text over, "-1" is
    // refused for an unsigned type and "4294967296" overflows. Empty text gives nothing as well.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

}  // namespace

const StateInfo* FindPassState(const std::string& name) { return FindIn(kPassStates, name); }

const StateInfo* FindSamplerState(const std::string& name) { return FindIn(kSamplerStates, name); }

// Tries the common words first, then the state's own, then a number, so FALSE gives 0 and CULLMODE
// with "ccw" gives 3. Numbers are not compared with the word list: 7 is returned as 7 for any
// state.
std::optional<uint32_t> ParseStateValue(const StateInfo& state, const std::string& text)
{
    if (SameWord(text, "TRUE")) return 1u;
    if (SameWord(text, "FALSE")) return 0u;
    // Null for states that take plain numbers or TRUE and FALSE, such as ALPHAREF; they go
    // straight on to ParseNumber.
    if (state.words)
        for (const ValueWord& w : state.words->list)
            if (SameWord(text, w.word)) return w.value;
    return ParseNumber(text);
}
