// Shared pieces of the parameter tests: a control that records what it hears, the
// archive pair for stored forms, and a way to pin the random sequence.
#pragma once

#include "params/MediaParam.h"
#include "params/SceneRandom.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Records "name" for each OnChange (with "<sender" when a sender is given) and
// "name:detach" for each Detach into a shared log. `onChange` runs inside the call.
// Like every plain control it does not unlink itself: declare it before the
// parameters it observes, so that it outlives them.
class RecordingControl : public MediaControl {
public:
    RecordingControl(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    void OnChange(MediaControl* sender) override
    {
        log_->push_back(sender ? name_ + "<sender" : name_);
        if (onChange) onChange();
    }
    void Detach() override { log_->push_back(name_ + ":detach"); }

    std::function<void()> onChange;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Seeds the sequence so that the next draw returns `draw` (0..32767): the state after
// that draw is draw << 16, stepped back once through the inverse of the recurrence.
inline void SeedForNextDraw(int draw)
{
    constexpr uint32_t kInverseMultiplier = 3115528533u;  // 214013^-1 mod 2^32
    const uint32_t after = static_cast<uint32_t>(draw) << 16;
    SceneRandom::Seed((after - 2531011u) * kInverseMultiplier);
}

// The next `count` draws from `seed`, leaving the sequence as it was.
inline std::vector<int> SequenceFromSeed(uint32_t seed, size_t count)
{
    const uint32_t saved = SceneRandom::State();
    SceneRandom::Seed(seed);
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i) values.push_back(SceneRandom::Next());
    SceneRandom::Seed(saved);
    return values;
}

// Destroys `object` in place and overwrites its bytes, so that a later touch of the
// dead object faults instead of passing unnoticed.
template <class T>
void DestroyAndPoison(T* object)
{
    object->~T();
    std::memset(static_cast<void*>(object), 0xA5, sizeof(T));
}

// Storage for an object whose destruction a test controls.
template <class T>
struct ManualObject {
    template <class... Args>
    explicit ManualObject(Args&&... args)
    {
        new (storage) T(std::forward<Args>(args)...);
    }
    T& operator*() { return *reinterpret_cast<T*>(storage); }
    T* operator->() { return reinterpret_cast<T*>(storage); }
    void Kill() { DestroyAndPoison(reinterpret_cast<T*>(storage)); }

    alignas(T) unsigned char storage[sizeof(T)];
};
