// The particle of every generator and its behaviours.
//
// A ParticleRecord is a position, the position it had at the last trail emission, ten
// float channels (0 life, 1 size, 2 alpha, 3 age, 4 angle, 5-9 the generator's own) and
// an owned, ordered chain of PProcess behaviours. Every step runs the whole chain; the
// particle lives on only when every process says so. A copy clones the chain, so the
// copy goes on exactly where the source stood.
//
// Arithmetic is single precision, as written in each rule. Draws per step are stated
// per kind; kinds not named draw nothing.
//
// Reuse: a steady flow of particles allocates nothing. A ParticlePool keeps dead
// particles; a particle taken from it is as new but keeps the storage of its chain, and
// EmplaceProcess rebuilds a behaviour of the same kind in place of a retired one.
//
// Index: [record] [process] [kinds] [brownian] [pool]
#pragma once

#include "common/NumericGuards.h"
#include "params/MediaGeometry.h"
#include "params/ScaledParam.h"

#include <d3dx9math.h>

#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class ParticleRecord;

// [process] -------------------------------------------------------------------
class PProcess {
public:
    virtual ~PProcess() = default;
    // Changes the particle a little; answers whether it may live on.
    virtual bool Step(float dt, ParticleRecord& particle) = 0;
    // A new copy with all fields (running state included).
    virtual std::unique_ptr<PProcess> Clone() const = 0;
};

// [record] ----------------------------------------------------------------------
class ParticleRecord {
public:
    static constexpr int kLife = 0, kSize = 1, kAlpha = 2, kAge = 3, kAngle = 4, kChannels = 10;

    // Position and previous position (0, 0, 0) or (x, y, z); channels life 0, size 1,
    // alpha 1, age 0, angle 0, 5-9 all 1; no process.
    ParticleRecord();
    ParticleRecord(float x, float y, float z);
    // Clones every process of `other`, in order, with room to rebuild as many in place.
    ParticleRecord(const ParticleRecord& other);
    ParticleRecord& operator=(const ParticleRecord& other);
    ParticleRecord(ParticleRecord&&) noexcept = default;
    ParticleRecord& operator=(ParticleRecord&&) noexcept = default;
    ~ParticleRecord();

    // Steps every process in order (all of them, even after one said no); true only
    // when every one answered true.
    bool Step(float dt);
    void AddProcess(std::unique_ptr<PProcess> process) { processes_.push_back(std::move(process)); }
    // Appends a T made from `arguments`, built in the place of a retired process of the
    // same kind when the record keeps one (Recycle), so nothing is allocated then.
    template <class T, class... Arguments>
    T& EmplaceProcess(Arguments&&... arguments);
    // Deletes every process; position and channels stay.
    void ClearProcesses() { processes_.clear(); }
    // As new at (x, y, z): position, previous position and channels as the constructor
    // sets them, no process. The processes it had are retired for EmplaceProcess (those
    // retired before and never reused are deleted).
    void Recycle(float x, float y, float z);
    void StorePrevious() { previous = position; }

    const std::vector<std::unique_ptr<PProcess>>& Processes() const { return processes_; }
    // Channel `index`, or a scratch value outside 0..9 (writes there go nowhere).
    float& Channel(int index);

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 previous{0.0f, 0.0f, 0.0f};
    float channels[kChannels] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

private:
    std::vector<std::unique_ptr<PProcess>> processes_;
    std::vector<std::unique_ptr<PProcess>> retired_;  // not copied
    float scratch_ = 0.0f;
};

template <class T, class... Arguments>
T& ParticleRecord::EmplaceProcess(Arguments&&... arguments)
{
    for (auto it = retired_.begin(); it != retired_.end(); ++it) {
        if (typeid(**it) != typeid(T)) continue;
        auto& reused = static_cast<T&>(**it);
        reused = T(std::forward<Arguments>(arguments)...);
        processes_.push_back(std::move(*it));
        retired_.erase(it);
        return reused;
    }
    processes_.push_back(std::make_unique<T>(std::forward<Arguments>(arguments)...));
    return static_cast<T&>(*processes_.back());
}

// [kinds] -----------------------------------------------------------------------
// life += rate x dt; alive while life < 1. An infinite rate (a life of length 0, from
// SafeDiv) sets life to 1 at the first step, whatever its length.
class PLifeConst final : public PProcess {
public:
    explicit PLifeConst(float ratePerSecond) : rate(ratePerSecond) {}
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PLifeConst>(*this); }
    float rate;
};

// age += dt; alive while age < maximum age.
class PAgeConst final : public PProcess {
public:
    explicit PAgeConst(float maximumAge) : maxAge(maximumAge) {}
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PAgeConst>(*this); }
    float maxAge;
};

// Spreads `remaining` over channel `channel` linearly across the age window
// [start, end], whatever the step sizes; past the end the rest at once. Always alive.
class PFade final : public PProcess {
public:
    PFade(int channelIndex, float startAge, float endAge, float change)
        : channel(channelIndex), start(startAge), end(endAge), remaining(change)
    {
    }
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PFade>(*this); }
    int channel;
    float start, end, remaining;
};

// channel += rate x dt while lower < life < upper (both strict, on channel 0). Always alive.
class PSteady final : public PProcess {
public:
    PSteady(int channelIndex, float lowerLife, float upperLife, float ratePerSecond)
        : channel(channelIndex), lower(lowerLife), upper(upperLife), rate(ratePerSecond)
    {
    }
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PSteady>(*this); }
    int channel;
    float lower, upper, rate;
};

// After each interval the channel takes a new value: one time in three base x
// RandomRange(1, 1.5) for 0.2 s, else base for RandomRange(0.2, 2.5) s. Draws 2 at each
// new value (the choice, then the range), none between. The first step picks. Always alive.
class PTwinkle final : public PProcess {
public:
    PTwinkle(int channelIndex, float baseValue) : channel(channelIndex), base(baseValue) {}
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PTwinkle>(*this); }
    int channel;
    float elapsed = 0.0f;
    float base;
    float interval = 0.0f;
};

// position += v dt + (a dt / 2) dt; v += a dt. Always alive.
class PKinetic final : public PProcess {
public:
    PKinetic(const D3DXVECTOR3& v, const D3DXVECTOR3& a) : velocity(v), acceleration(a) {}
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PKinetic>(*this); }
    D3DXVECTOR3 velocity, acceleration;
};

// angle += rate x dt (radians). Always alive.
class PSpin final : public PProcess {
public:
    explicit PSpin(float radiansPerSecond) : rate(radiansPerSecond) {}
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PSpin>(*this); }
    float rate;
};

// [brownian] --------------------------------------------------------------------
// What a random walk reads from the generator that owns it: its region (corner 0 the
// smallest x and y, corner 3 the largest) and three derived values. The generator keeps
// one such record; its copies re-point their walks at their own (RepointBrownian).
struct BrownianOwner {
    MediaQuad region;
    UINTSclaleTo<float> speedFactor;
    UINTSclaleTo<float> retargetPeriod;
    UINTSclaleTo<float> steeringTime;
};

// A random walk held inside the owner's region. Steering toward a target velocity v*
// takes the steering time T: acceleration (v* - v) / T for T seconds.
// A step: the inside test (outside after being inside, or without acceleration: steer
// to the centre at 100 px/s); the re-target timer (when it runs out: a new period,
// draws 1, and when inside a new target velocity, draws 2, x first); the steering
// timer; the move, displacement scaled by the speed factor.
// Frame steps longer than the time left to steer keep the steering they had: the
// acceleration acts for that time left, then stops; steps within it move exactly by
// the plain rule. T <= 0 (or not finite) takes v* at once. Always alive.
class PBrownian final : public PProcess {
public:
    // Velocity (u x 200 - 100) for y then x (draws 2), re-target time 1 + 4u (draws 1),
    // inside; `owner` outlives the process.
    explicit PBrownian(const BrownianOwner& owner);
    bool Step(float dt, ParticleRecord& particle) override;
    std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PBrownian>(*this); }
    void SetOwner(const BrownianOwner& owner) { owner_ = &owner; }
    const BrownianOwner& Owner() const { return *owner_; }

    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float steerTimeLeft = 0.0f;
    float retargetTimeLeft;
    bool inside = true;

private:
    void SetTarget(const D3DXVECTOR3& target);
    void SteerToCentre(const D3DXVECTOR3& position);
    void Move(float dt, ParticleRecord& particle);

    const BrownianOwner* owner_;
};

// Every PBrownian of every record in `records` reads `owner` from now on.
void RepointBrownian(std::vector<ParticleRecord>& records, const BrownianOwner& owner);

// What one live particle costs a show's budget: its record with a few behaviours,
// twice (a dead one's storage stays in its pool, which never holds more than the list's
// peak), and its drawn quad.
inline constexpr uint64_t kParticleBudgetBytes = 2 * (sizeof(ParticleRecord) + 4 * 64) + kBudgetQuadBytes;

// [pool] --------------------------------------------------------------------------
// Dead particles kept for new ones. Memory only grows; a copy starts empty (spares are
// storage, not state).
class ParticlePool {
public:
    ParticlePool() = default;
    ParticlePool(const ParticlePool&) {}
    ParticlePool& operator=(const ParticlePool&) { return *this; }

    // A particle as new at (x, y, z) (ParticleRecord::Recycle), from a spare when one is kept.
    ParticleRecord Take(float x, float y, float z);
    // Steps every particle of `list` and moves the dead ones here; order of the living
    // kept. Then keeps headroom: see KeepHeadroom.
    void StepAndCollect(std::vector<ParticleRecord>& list, float dt);
    size_t SpareCount() const { return spares_.size(); }

private:
    // A flow rising past its last peak would allocate a particle (and its behaviours) in
    // every frame that passes it. When the spares fall below an eighth of the living, the
    // pool copies living particles (behaviours of the kinds the flow uses) until they are
    // a quarter, and reserves room for all of them in `list`: it grows in a few rare
    // steps, then not at all.
    void KeepHeadroom(std::vector<ParticleRecord>& list);

    std::vector<ParticleRecord> spares_;
};

// Steps every particle of `list`; the dead leave the list, into `spares` when given
// (else deleted); the living keep their order.
void StepParticleList(std::vector<ParticleRecord>& list, float dt, std::vector<ParticleRecord>* spares);
