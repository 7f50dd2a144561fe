// The mutation loop's parts: random edits of a valid document, and a load that must
// either succeed (and then play a few frames without a crash or a non-finite value
// reaching the device) or be refused like a missing document. Beside them, the
// allocation-failure sweep: a valid document loaded and played while one allocation
// after another fails.
#pragma once

#include "slides/SlideTestSupport.h"
#include "support/AllocationSweep.h"

#include <random>

class SceneMutationFixture : public SlideFixture {
protected:
    // Loads `bytes` and, when they load, checks what was handed on and plays frames.
    bool LoadAndPlay(const std::vector<uint8_t>& bytes)
    {
        const HRESULT hr = Load(bytes);
        if (FAILED(hr)) {
            EXPECT_EQ(hr, kSceneDocumentMissing);
            EXPECT_EQ(scene_.show, nullptr);
            return false;
        }
        EXPECT_FALSE(Show().Slides().empty());
        for (const auto& slide : Show().Slides()) {
            EXPECT_TRUE(slide && slide->HasLight());
            for (const auto& object : slide->Objects()) EXPECT_TRUE(object);
            for (const auto& object : slide->SecondObjects()) EXPECT_TRUE(object);
        }
        for (double t : {0.0, 40.0}) Frame(t);
        return true;
    }

    // Every truncation of `valid` at `stride` (some must load), then `rounds` random
    // mutations from `seed`; stops at the first failing round.
    void TruncateAndMutate(const std::vector<uint8_t>& valid, int rounds, uint32_t seed, size_t stride = 97)
    {
        size_t loaded = 0;
        for (size_t length = 0; length <= valid.size(); length += stride)
            if (LoadAndPlay(std::vector<uint8_t>(valid.begin(), valid.begin() + length))) ++loaded;
        EXPECT_GT(loaded, 0u);
        std::mt19937 rng(seed);
        for (int round = 0; round < rounds; ++round) {
            LoadAndPlay(Mutated(valid, rng));
            if (HasFailure()) FAIL() << "round " << round;
        }
    }
    // The allocation-failure sweep of `bytes` played at `times`, the host's road: the
    // load, the slides' Init and the placement through RunSceneStep, then each frame
    // through it; the show is dropped after each run.
    SweepCounts SweepAllocationFailures(const std::vector<uint8_t>& bytes, const std::vector<double>& times,
                                        const SweepPositions& at = {})
    {
        return ::SweepAllocationFailures([&] { return LoadAndPlayGuarded(bytes, times); }, at);
    }

    // `valid` with one to four random edits: random bytes, length escapes and huge
    // counts, sign flips and NaN floats, inserted huge values, truncation, zeros.
    static std::vector<uint8_t> Mutated(const std::vector<uint8_t>& valid, std::mt19937& rng)
    {
        std::vector<uint8_t> bytes = valid;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 6) {
            case 0: bytes[at] = static_cast<uint8_t>(rng()); break;
            case 1: bytes[at] = 0xFF; break;
            case 2: bytes[at] ^= 0x80; break;
            case 3: bytes.insert(bytes.begin() + at, 4, 0xFF); break;
            case 4: bytes.resize(at); break;
            case 5: bytes[at] = 0; break;
            }
        }
        return bytes;
    }

private:
    // One run of the sweep: the load's result, or the first failed frame's.
    HRESULT LoadAndPlayGuarded(const std::vector<uint8_t>& bytes, const std::vector<double>& times)
    {
        HRESULT result = E_FAIL;
        const HRESULT loadThrown = RunSceneStep([&] { result = Load(bytes); });
        if (FAILED(loadThrown)) result = loadThrown;
        for (size_t i = 0; SUCCEEDED(result) && i < times.size(); ++i) {
            result = RunSceneStep([&] {
                scene_.show->Update(times[i]);
                if (FAILED(device_->BeginScene())) return;
                struct SceneEnd {
                    IDirect3DDevice9* device;
                    ~SceneEnd() { device->EndScene(); }
                } end{device_.Get()};
                scene_.show->Render(false);
            });
        }
        scene_.show.reset();
        g_docResManager = nullptr;
        scene_.manager.reset();
        return result;
    }
};