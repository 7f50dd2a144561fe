// The structural check compiled effects from documents pass before D3DX parses them:
// every effect the packer makes passes, each kind of corruption that would send the
// loader or a shader parser outside the bytes is refused, and what passes a random
// mutation D3DX can take without crashing.
#include "EffectSceneFixture.h"

#include "resources/EffectBinaryCheck.h"
#include "resources/ShaderBytecodeCheck.h"

#include <cstring>
#include <random>

namespace {

std::vector<uint8_t> Waves() { return EffectSceneFixture::PackedEffectBytes(kWavesLink); }

bool Passes(const std::vector<uint8_t>& effect) { return IsWellFormedEffect(effect.data(), effect.size()); }

uint32_t DwordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void SetDword(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// The index of the first parameter record (16 bytes: these effects carry no
// annotations) whose typedef has `type`, and the record's file offset.
size_t ParameterOfType(const std::vector<uint8_t>& b, size_t structured, uint32_t type, size_t after = 0)
{
    for (size_t record = structured + 16; record + 16 <= b.size(); record += 16)
        if (record > after && DwordAt(b, 8 + DwordAt(b, record)) == type) return record;
    ADD_FAILURE() << "no parameter of type " << type;
    return structured + 16;
}

// The file offset of the last pixel shader's version token (the one its constant
// table's comment follows).
size_t LastShader(const std::vector<uint8_t>& b)
{
    for (size_t at = b.size() - 12; at > 8; at -= 4)
        if (DwordAt(b, at) == 0xFFFF0200 && DwordAt(b, at + 8) == 0x42415443) return at;
    ADD_FAILURE() << "no pixel shader";
    return 32;
}

// Where `text` first occurs in `bytes` (the test fails when it does not).
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(found, bytes.end()) << text;
    return static_cast<size_t>(found - bytes.begin());
}

TEST(EffectBinaryCheckTest, EveryPackedEffectPasses)
{
    for (int32_t id : kAllContentEffects) EXPECT_TRUE(Passes(EffectSceneFixture::PackedEffectBytes(id))) << id;
}

TEST(EffectBinaryCheckTest, CorruptionsThatLeadOutsideTheBytesAreRefused)
{
    const std::vector<uint8_t> valid = Waves();
    const size_t structured = 8 + DwordAt(valid, 4);
    const size_t ctab = Find(valid, "CTAB");
    const uint32_t ctabInfo = DwordAt(valid, ctab + 4 + 16);
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    } cases[] = {
        {"HLSL text instead of the tag", [](auto& b) { b[0] = 'f'; }},
        {"a data area beyond the file", [](auto& b) { SetDword(b, 4, uint32_t(b.size())); }},
        {"more objects than the file could hold", [&](auto& b) { SetDword(b, structured + 12, 0x7FFFFFFF); }},
        {"object ids beyond the object count", [&](auto& b) { SetDword(b, structured + 12, 1); }},
        {"a typedef beyond the data area", [&](auto& b) { SetDword(b, structured + 16, structured); }},
        {"a parameter count beyond the file", [&](auto& b) { SetDword(b, structured, 0x10000000); }},
        {"a name without its NUL", [&](auto& b) { b[Find(b, "MainFX") + 6] = 'X'; }},
        {"a shader without its end token",
         [](auto& b) {
             for (size_t at = b.size() - 4; at > 0; at -= 4)
                 if (DwordAt(b, at) == 0x0000FFFF) {
                     SetDword(b, at, 0);
                     break;
                 }
         }},
        {"a comment longer than its shader", [&](auto& b) { SetDword(b, ctab - 4, 0x7FFFFFFE); }},
        {"a constant table entry beyond its comment", [&](auto& b) { SetDword(b, ctab + 4 + 12, 0x00FFFFFF); }},
        {"a constant's name beyond its comment", [&](auto& b) { SetDword(b, ctab + 4 + ctabInfo, 0x00FFFFFF); }},
        {"a register beyond its set", [&](auto& b) { b[ctab + 4 + ctabInfo + 6] = 0xFF; }},
        {"a sampler state holding the sampler itself",
         [&](auto& b) {
             // A sampler's value: its state count, then its state records.
             const size_t record = ParameterOfType(b, structured, 12 /* sampler2D */);
             const uint32_t type = DwordAt(b, record), value = DwordAt(b, record + 4);
             SetDword(b, 8 + value + 4 + 8, type);
             SetDword(b, 8 + value + 4 + 12, value);
         }},
        {"an object id owned by two textures",
         [&](auto& b) {
             const size_t first = ParameterOfType(b, structured, 5 /* texture */);
             const size_t second = ParameterOfType(b, structured, 5, first);
             SetDword(b, 8 + DwordAt(b, second + 4), DwordAt(b, 8 + DwordAt(b, first + 4)));
         }},
        // The last resource record holds the last pixel shader: its header (technique,
        // pass, element, state, kind, size) lies just before the shader's version token.
        {"a resource for a technique that does not exist", [&](auto& b) { SetDword(b, LastShader(b) - 24, 99); }},
        {"a preshader expression (resource kind 2)", [&](auto& b) { SetDword(b, LastShader(b) - 8, 2); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = valid;
        c.corrupt(bytes);
        EXPECT_NE(bytes, valid) << c.what;
        EXPECT_FALSE(Passes(bytes)) << c.what;
    }
    for (size_t length = 0; length < valid.size(); ++length)
        ASSERT_FALSE(IsWellFormedEffect(valid.data(), length)) << "cut at " << length;
}

// A register the shader's kind lacks, or an index past its register file, is refused:
// the device's shader compiler looks registers up in tables by type and index.
TEST(EffectBinaryCheckTest, RegistersOutsideTheirFilesAreRefused)
{
    const std::vector<uint8_t> valid = Waves();
    constexpr uint32_t kColourOut0 = 0x800F0800;  // oC0, all four components written
    size_t colourOut = 0;
    for (size_t at = LastShader(valid); at + 4 <= valid.size() && !colourOut; at += 4)
        if (DwordAt(valid, at) == kColourOut0) colourOut = at;
    ASSERT_NE(colourOut, 0u) << "the last pixel shader writes oC0";
    const struct {
        const char* what;
        uint32_t token;
    } cases[] = {
        {"a vertex shader's point size out", 0xC00F0002},
        {"the position out at index 5", 0xC00F0005},
        {"colour out 7", 0x800F0807},
        {"temporary 40", 0x800F0028},
        {"register type 16, which no shader has", 0x800F1000},
        {"an operand token without its top bit", 0x000F0800},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = valid;
        SetDword(bytes, colourOut, c.token);
        EXPECT_FALSE(Passes(bytes)) << c.what;
    }
}

// Records that share what they point at must not make the walks explode: nested
// empty structs (2^48 visits unchecked) and a constant table whose struct members all
// share one type record, nine levels deep (16^9 visits).
TEST(EffectBinaryCheckTest, SharedRecordsAreWalkedInBoundedTime)
{
    std::vector<uint32_t> effect{0xFEFF0901, 0, /* data */ 0, 2, 'p'};
    for (int level = 0; level < 4; ++level)  // struct, 65,536 elements, one member inline
        effect.insert(effect.end(), {0, 5, 4, 0, 0x10000, level < 3 ? 1u : 0u});
    effect[1] = uint32_t((effect.size() - 2) * 4);
    effect.insert(effect.end(), {1, 0, 0, 0, /* parameter */ 12, 0, 0, 0, /* blobs, resources */ 0, 0});
    EXPECT_FALSE(IsWellFormedEffect(reinterpret_cast<const uint8_t*>(effect.data()), effect.size() * 4));

    std::vector<uint32_t> table{28, 0, 0xFFFF0200, 1, 28, 0, 0};  // header
    const uint32_t typesAt = 48, membersAt = typesAt + 10 * 16, nameAt = membersAt + 9 * 16 * 8;
    table.insert(table.end(), {nameAt, 2 | 1u << 16, 1, typesAt + 9 * 16, 0});  // "c", float4 c0, level 9
    table.insert(table.end(), {0x00030000, 0x00010001, 0x00000001, 0});        // level 0: a float
    for (uint32_t level = 1; level <= 9; ++level)  // a struct of 16 members, all of the level below
        table.insert(table.end(), {0x00000005, 0, 0x00100001, membersAt + (level - 1) * 128});
    for (uint32_t level = 1; level <= 9; ++level)
        for (int m = 0; m < 16; ++m) table.insert(table.end(), {nameAt, typesAt + (level - 1) * 16});
    table.push_back('c');
    std::vector<uint32_t> shader{0xFFFF0200, 0xFFFE | uint32_t(table.size() + 1) << 16, 0x42415443};
    shader.insert(shader.end(), table.begin(), table.end());
    shader.push_back(0x0000FFFF);
    EXPECT_FALSE(IsWellFormedShader(reinterpret_cast<const uint8_t*>(shader.data()), shader.size() * 4));
}

// Effects that pass after random edits go to D3DX, on a real device: it may refuse
// them, but must not crash on them.
using EffectBinaryFuzzTest = DeviceFixture;

TEST_F(EffectBinaryFuzzTest, WhatPassesRandomEditsD3DXCanTake)
{
    std::mt19937 rng(7);
    int passed = 0;
    for (int32_t id : kAllContentEffects) {
        const std::vector<uint8_t> valid = EffectSceneFixture::PackedEffectBytes(id);
        for (int round = 0; round < 500; ++round) {
            std::vector<uint8_t> bytes = valid;
            for (int e = 1 + int(rng() % 3); e > 0; --e) {
                const size_t at = rng() % bytes.size();
                switch (rng() % 4) {
                case 0: bytes[at] = uint8_t(rng()); break;
                case 1: bytes[at] = 0xFF; break;
                case 2: bytes[at] ^= 0x80; break;
                case 3: bytes[at] = 0; break;
                }
            }
            if (!Passes(bytes)) continue;
            ++passed;
            ComHolder<ID3DXEffect> effect;
            D3DXCreateEffect(device_.Get(), bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr,
                             effect.Receive(), nullptr);
        }
    }
    EXPECT_GT(passed, 0) << "edits of values and state settings keep the structure";
}

}  // namespace
