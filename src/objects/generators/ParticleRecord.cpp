/*
 * Moves particles by running their chains of behaviours, separates the living from the dead and
 * reuses the storage of the dead. StepAndCollect goes through StepParticleList to
 * ParticleRecord::Step and on to the processes, which affect one another through the record's
 * position and channels, so their order in the chain matters. Dead records become spares; Take
 * brings one back and Recycle retires its chain for EmplaceProcess to rebuild. PBrownian also
 * reads settings through a pointer to a BrownianOwner it does not own.
 */
#include "objects/generators/ParticleRecord.h"

#include "common/NumericGuards.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

constexpr float kTwinkleBurstInterval = 0.2f;
constexpr float kTwinkleMinInterval = 0.2f, kTwinkleMaxInterval = 2.5f;
constexpr float kTwinkleMaxBoost = 1.5f;
// This is the length of the velocity toward the centre but a limit per axis for random targets,
// which can reach about 141 on a diagonal.
constexpr float kBrownianTargetSpeed = 100.0f;

}  // namespace

// [record] ----------------------------------------------------------------------

ParticleRecord::ParticleRecord() = default;

// Both positions start equal, so the first trail segment begins where the particle was made and
// not at the origin.
ParticleRecord::ParticleRecord(float x, float y, float z) : position(x, y, z), previous(x, y, z) {}

ParticleRecord::ParticleRecord(const ParticleRecord& other)
    : position(other.position), previous(other.previous)
{
    std::copy(std::begin(other.channels), std::end(other.channels), std::begin(channels));
    processes_.reserve(other.processes_.size());
    for (const auto& process : other.processes_) processes_.push_back(process->Clone());
    // Room for the chain Recycle swaps in: a copy kept by a pool is reused allocating nothing.
    retired_.reserve(other.processes_.size());
}

ParticleRecord& ParticleRecord::operator=(const ParticleRecord& other)
{
    // The temporary makes this a move assignment; if cloning throws, this record is still
    // unchanged.
    if (this != &other) *this = ParticleRecord(other);
    return *this;
}

ParticleRecord::~ParticleRecord() = default;

bool ParticleRecord::Step(float dt)
{
    bool alive = true;
    // The call stands left of && so that later processes still run, and draw their random numbers,
    // after one has said no. An empty chain answers true, so such a particle never dies by itself.
    for (const auto& process : processes_) alive = process->Step(dt, *this) && alive;
    return alive;
}

void ParticleRecord::Recycle(float x, float y, float z)
{
    position = D3DXVECTOR3(x, y, z);
    previous = position;
    const ParticleRecord fresh;
    std::copy(std::begin(fresh.channels), std::end(fresh.channels), std::begin(channels));
    // The old retired chain must go before the swap, which leaves processes_ empty but with room
    // from the earlier chain.
    retired_.clear();
    std::swap(processes_, retired_);
}

float& ParticleRecord::Channel(int index)
{
    if (index < 0 || index >= kChannels) return scratch_;
    return channels[index];
}

// [kinds] -----------------------------------------------------------------------

bool PLifeConst::Step(float dt, ParticleRecord& particle)
{
    float& life = particle.channels[ParticleRecord::kLife];
    // A life of no length (an infinite rate) is complete at once, a step of 0 included.
    life = std::isinf(rate) && rate > 0.0f ? 1.0f : life + rate * dt;
    // A NaN life fails this comparison, so the particle dies instead of staying in the list for
    // good.
    return life < 1.0f;
}

bool PAgeConst::Step(float dt, ParticleRecord& particle)
{
    float& age = particle.channels[ParticleRecord::kAge];
    age = age + dt;
    // With a maximum age of 0 the particle dies at its first step, even one of length 0.
    return age < maxAge;
}

bool PFade::Step(float, ParticleRecord& particle)
{
    const float age = particle.channels[ParticleRecord::kAge];
    if (remaining == 0.0f || start > age) return true;
    float& value = particle.Channel(channel);
    // Handling the end first also protects the division below: past this test start <= age < end,
    // so the window has a length.
    if (age >= end) {
        value += remaining;
        remaining = 0.0f;
        return true;
    }
    // For -1 over ages 0 to 4, a step to age 1 takes 0.25 and leaves -0.75 with start 1; a step to
    // 3 takes 0.75 x 2 / 3 = 0.5, and the end takes the last 0.25.
    const float delta = remaining * (age - start) / (end - start);
    value += delta;
    remaining -= delta;
    start = age;
    return true;
}

bool PSteady::Step(float dt, ParticleRecord& particle)
{
    const float life = particle.channels[ParticleRecord::kLife];
    // A step counts whole or not at all, so unlike PFade the total change depends on the step
    // sizes.
    if (lower < life && life < upper) particle.Channel(channel) += rate * dt;
    return true;
}

bool PTwinkle::Step(float dt, ParticleRecord& particle)
{
    elapsed += dt;
    if (!(elapsed > interval)) return true;
    if (SceneRandom::Next() % 3 == 0) {
        particle.Channel(channel) = base * RandomRange(1.0f, kTwinkleMaxBoost);
        interval = kTwinkleBurstInterval;
    } else {
        particle.Channel(channel) = base;
        interval = RandomRange(kTwinkleMinInterval, kTwinkleMaxInterval);
    }
    // Time beyond the interval is dropped, so one long step picks one new value, however many
    // intervals it covers.
    elapsed = 0.0f;
    return true;
}

bool PKinetic::Step(float dt, ParticleRecord& particle)
{
    for (int i = 0; i < 3; ++i) {
        float& p = (&particle.position.x)[i];
        const float v = (&velocity.x)[i], a = (&acceleration.x)[i];
        // The position uses the velocity from before the step, which is exact for constant
        // acceleration: v = 10, a = 4, dt = 0.5 moves 5 + 0.5 and leaves v = 12.
        p += v * dt + (0.5f * a * dt) * dt;
        (&velocity.x)[i] = v + a * dt;
    }
    return true;
}

bool PSpin::Step(float dt, ParticleRecord& particle)
{
    float& angle = particle.channels[ParticleRecord::kAngle];
    angle = angle + rate * dt;
    return true;
}

// [brownian] --------------------------------------------------------------------

PBrownian::PBrownian(const BrownianOwner& owner) : owner_(&owner)
{
    // Separate statements fix the order of the draws, which constructor arguments would leave to
    // the compiler.
    const float vy = static_cast<float>(RandomUnit()) * 200.0f - 100.0f;
    const float vx = static_cast<float>(RandomUnit()) * 200.0f - 100.0f;
    velocity = D3DXVECTOR3(vx, vy, 0.0f);
    // The first wait lies between 1 and 5 seconds whatever the owner's retargetPeriod, which
    // counts from the second wait on.
    retargetTimeLeft = 1.0f + 4.0f * static_cast<float>(RandomUnit());
}

void PBrownian::SetTarget(const D3DXVECTOR3& target)
{
    const float steering = owner_->steeringTime.Result();
    // The negated test also catches NaN, which would otherwise spread into the acceleration and
    // the position.
    if (!(steering > 0.0f) || !std::isfinite(steering)) {
        // A fade of no length is complete at once.
        velocity = target;
        acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        steerTimeLeft = 0.0f;
        return;
    }
    acceleration = (1.0f / steering) * (target - velocity);
    steerTimeLeft = steering;
}

void PBrownian::SteerToCentre(const D3DXVECTOR3& position)
{
    const auto& corners = owner_->region.corners;
    // Corners 0 and 3 are opposite, so their mean is the middle. With z at 0, steering also pulls
    // a particle back toward that plane.
    const D3DXVECTOR3 centre((corners[0].value.x + corners[3].value.x) / 2.0f,
                             (corners[0].value.y + corners[3].value.y) / 2.0f, 0.0f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    SetTarget(NormalizeOr(D3DXVECTOR3(centre - position), zero) * kBrownianTargetSpeed);
}

bool PBrownian::Step(float dt, ParticleRecord& particle)
{
    const auto& corners = owner_->region.corners;
    const D3DXVECTOR3& p = particle.position;
    const bool isInside = corners[0].value.x <= p.x && p.x <= corners[3].value.x && corners[0].value.y <= p.y &&
                          p.y <= corners[3].value.y;
    if (!isInside) {
        // Steering again at each step outside would keep restarting the steering time, so it
        // happens on leaving and then once the acceleration has ended.
        if (inside || acceleration == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) SteerToCentre(p);
        inside = false;
    } else {
        inside = true;
    }

    retargetTimeLeft -= dt;
    if (retargetTimeLeft < 0.0f) {
        const float period = owner_->retargetPeriod.Result();
        // The wait lies between half and one and a half periods: a period of 4 gives 2 to 6
        // seconds.
        retargetTimeLeft = 0.5f * period + static_cast<float>(RandomUnit()) * (1.5f * period - 0.5f * period);
        // Outside, the timer still restarts but the course toward the centre is kept.
        if (inside) {
            const float vx = RandomRange(-kBrownianTargetSpeed, kBrownianTargetSpeed);
            const float vy = RandomRange(-kBrownianTargetSpeed, kBrownianTargetSpeed);
            SetTarget(D3DXVECTOR3(vx, vy, 0.0f));
        }
    }
    Move(dt, particle);
    return true;
}

void PBrownian::Move(float dt, ParticleRecord& particle)
{
    // The factor scales the displacement and not the stored velocity, so a changed setting acts at
    // once without disturbing the steering.
    const float factor = owner_->speedFactor.Result();
    const float steerBefore = steerTimeLeft;
    steerTimeLeft -= dt;
    if (!(steerTimeLeft < 0.0f)) {
        particle.position += factor * (velocity * dt + (0.5f * acceleration * dt) * dt);
        velocity += acceleration * dt;
        return;
    }
    // The step outlasts the steering: it accelerates for the time it had left, then
    // coasts at the velocity it reached.
    const float a = std::fmax(steerBefore, 0.0f);
    // The speed gained over a carries on for the rest of the step: with acceleration 50, a = 0.5
    // and dt = 1 it adds 50 x 0.5 x 0.75 = 18.75, that is 6.25 while steering and 12.5 while
    // coasting.
    particle.position += factor * (velocity * dt + acceleration * a * (dt - a / 2.0f));
    velocity += acceleration * a;
    acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    steerTimeLeft = 0.0f;
}

// Needed after copying a generator: Clone copies the owner pointer, which would dangle once the
// original is gone.
void RepointBrownian(std::vector<ParticleRecord>& records, const BrownianOwner& owner)
{
    for (ParticleRecord& record : records) {
        for (const auto& process : record.Processes()) {
            if (auto* walk = dynamic_cast<PBrownian*>(process.get())) walk->SetOwner(owner);
        }
    }
}

// [pool] --------------------------------------------------------------------------

ParticleRecord ParticlePool::Take(float x, float y, float z)
{
    if (spares_.empty()) return ParticleRecord(x, y, z);
    ParticleRecord particle = std::move(spares_.back());
    spares_.pop_back();
    particle.Recycle(x, y, z);
    return particle;
}

void ParticlePool::StepAndCollect(std::vector<ParticleRecord>& list, float dt)
{
    // Collecting comes first, so the headroom is judged with the newly dead among the spares.
    StepParticleList(list, dt, &spares_);
    KeepHeadroom(list);
}

void ParticlePool::KeepHeadroom(std::vector<ParticleRecord>& list)
{
    // Lists of fewer than 8 always return here, so the modulo below never meets an empty list.
    // With 80 living and 9 spares, 11 copies bring the spares to 20.
    if (spares_.size() >= list.size() / 8) return;
    const size_t wanted = list.size() / 4;
    // Every particle of the pool may die at once, or be taken at once.
    spares_.reserve(list.size() + wanted);
    list.reserve(list.size() + wanted);
    for (size_t i = 0; spares_.size() < wanted; ++i) spares_.push_back(list[i % list.size()]);
}

void StepParticleList(std::vector<ParticleRecord>& list, float dt, std::vector<ParticleRecord>* spares)
{
    // Slots below kept hold the living in their old order, and those from kept up to i hold the
    // dead: A B C D with B dead ends as A C D B.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].Step(dt)) continue;
        // A swap, not a move: the dead one keeps its storage for the pool.
        if (kept != i) std::swap(list[kept], list[i]);
        ++kept;
    }
    if (spares) {
        for (size_t i = kept; i < list.size(); ++i) spares->push_back(std::move(list[i]));
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}
