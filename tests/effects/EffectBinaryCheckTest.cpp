// The structural check compiled effects from documents pass before D3DX parses them:
// every effect the packer makes passes, each kind of corruption that would send the
// loader or a shader parser outside the bytes is refused, and what passes a random
// mutation D3DX can take without crashing.
#include "EffectSceneFixture.h"

#include "resources/EffectBinaryCheck.h"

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
             // Parameter records are 16 bytes here (no annotations); the first sampler's
             // value starts with its state count, then its state records.
             for (size_t record = structured + 16;; record += 16) {
                 const uint32_t type = DwordAt(b, record), value = DwordAt(b, record + 4);
                 if (DwordAt(b, 8 + type) != 12 /* sampler2D */) continue;
                 SetDword(b, 8 + value + 4 + 8, type);
                 SetDword(b, 8 + value + 4 + 12, value);
                 break;
             }
         }},
        {"a resource for a technique that does not exist",
         [&](auto& b) {
             // The last resource record holds the last pixel shader: its header lies
             // 24 bytes before the shader's version token.
             for (size_t at = b.size() - 4; at > structured; at -= 4)
                 if (DwordAt(b, at) == 0xFFFF0200) {
                     SetDword(b, at - 24, 99);
                     break;
                 }
         }},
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
