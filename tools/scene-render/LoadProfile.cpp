/*
 * Measures a scene load by listening to its observers and prints the costs as two tables. Load
 * first runs ReadDocumentInPhases, where a PhaseTimer splits the time into reading and decoding,
 * then InitSlides, which reports each part through BeforePart and AfterPart. Those two take a Mark
 * before and after the part and add the difference to the entry for its label. The same label is
 * set as the device's owner, so what the device creates meanwhile is counted under the name the
 * part's time is filed under.
 */
#include "LoadProfile.h"

#include "ProcessMemory.h"
#include "StoredNames.h"
#include "Ticks.h"

#include "resources/DocResManager.h"

#include <windows.h>

#include <cstdio>

namespace {

int64_t WorkingSet()
{
    return static_cast<int64_t>(CurrentProcessMemory().workingSet);
}

const char* const kOther = "(load, other)";

void SetOwner(TimingDevice* device, const std::string& owner)
{
    if (device) device->SetOwner(owner);
}

// Times the two phases of the load through its observer; what the device makes while
// the manager's body is read is the decoded pictures'.
class PhaseTimer final : public SceneLoadObserver {
public:
    // The reading phase starts at construction, so the timer is made immediately before the load.
    PhaseTimer(TimingDevice* device, ReadPhases& phases)
        : device_(device), phases_(phases), start_(Ticks()), startSet_(WorkingSet())
    {
    }
    // Ends reading and starts decoding at the same tick, so no time falls between the two. If the
    // load stops before this call, both phases keep their zeros.
    void ShowRead() override
    {
        read_ = Ticks();
        readSet_ = WorkingSet();
        phases_.readMs = TicksToMs(read_ - start_);
        phases_.readWorkingSetDelta = readSet_ - startSet_;
        SetOwner(device_, kDecodedPicturesOwner);
    }
    // Relies on ShowRead having run first: read_ and readSet_ are where the decoding figures
    // start.
    void ResourcesRead() override
    {
        SetOwner(device_, kOther);
        phases_.decodeMs = TicksToMs(Ticks() - read_);
        phases_.decodeWorkingSetDelta = WorkingSet() - readSet_;
    }

private:
    TimingDevice* device_;
    ReadPhases& phases_;
    int64_t start_, startSet_;
    int64_t read_ = 0, readSet_ = 0;
};

}  // namespace

LoadedScene ReadDocumentInPhases(const void* data, size_t size, TimingDevice* device, ReadPhases& phases)
{
    PhaseTimer timer(device, phases);
    return LoadSceneDocument(data, size, &timer);
}

LoadProfile::Mark LoadProfile::Now() const
{
    // Braced initialisers run left to right, so the ticks are read before the working set. The
    // budget counts as 0 until Load has set budget_.
    return {Ticks(), WorkingSet(), budget_ ? static_cast<int64_t>(budget_->Bytes()) : 0};
}

LoadedScene LoadProfile::Load(const void* data, size_t size)
{
    LoadedScene scene = ReadDocumentInPhases(data, size, device_, read_);
    // A refused document has no show to initialise, so parts_ stays empty.
    if (!scene.show) return scene;
    // Set before InitSlides, because the callbacks it makes read the budget through Now. The
    // pointer is borrowed from the show.
    budget_ = scene.show->Budget().get();
    scene.show->InitSlides(this);
    return scene;
}

void LoadProfile::BeforePart(const DS_IOF_Item& part)
{
    // The prefix keeps a light and an object of the same class name in separate rows.
    const bool light = dynamic_cast<const DS_2D_Light*>(&part) != nullptr;
    current_ = (light ? "light " : "object ") + StoredClassName(part);
    SetOwner(device_, current_);
    // Taken last, so that finding the class name and setting the owner are not charged to the
    // part.
    started_ = Now();
}

void LoadProfile::AfterPart()
{
    // Taken first, so that the map lookup below is not charged to the part. The deltas are signed,
    // since a working set can also shrink.
    const Mark ended = Now();
    PartCost& cost = parts_[current_];
    ++cost.count;
    cost.ms += TicksToMs(ended.ticks - started_.ticks);
    cost.workingSetDelta += ended.workingSet - started_.workingSet;
    cost.budgetDelta += ended.budget - started_.budget;
    SetOwner(device_, kOther);
}

void LoadProfile::Print(const ShowBudget* budget) const
{
    double initMs = 0;
    // Only the time inside parts is summed; what InitSlides does between them is not in the total.
    for (const auto& [owner, cost] : parts_) initMs += cost.ms;
    std::printf("load phase                                    count        ms   ws_delta_mb  budget_mb\n");
    std::printf("%-44s %6d %10.1f %12.1f %10s\n", "reading (slides and objects as stored)", 1, read_.readMs,
                Megabytes(read_.readWorkingSetDelta), "-");
    std::printf("%-44s %6d %10.1f %12.1f %10s\n", "decoding (pictures and masks, D3DX)", 1, read_.decodeMs,
                Megabytes(read_.decodeWorkingSetDelta), "-");
    for (const auto& [owner, cost] : parts_)
        std::printf("%-44s %6zu %10.1f %12.1f %10.2f\n", ("init " + owner).c_str(), cost.count, cost.ms,
                    Megabytes(cost.workingSetDelta), Megabytes(cost.budgetDelta));
    std::printf("%-44s %6s %10.1f\n", "total", "", read_.readMs + read_.decodeMs + initMs);

    if (!device_) return;
    std::printf("\nmemory by owner (MB created by kind; live: alive at the end, at most at once)\n");
    std::printf("%-44s %7s %9s %9s %9s %9s %9s %9s %9s\n", "owner", "objects", "textures", "targets", "buffers",
                "surfaces", "total", "live_end", "live_max");
    CreatedBytes sum;
    const auto row = [](const char* owner, const CreatedBytes& c) {
        std::printf("%-44s %7llu %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", owner,
                    static_cast<unsigned long long>(c.objects), Megabytes(c.Of(ResourceKind::Texture)),
                    Megabytes(c.Of(ResourceKind::Target)), Megabytes(c.Of(ResourceKind::Buffer)),
                    Megabytes(c.Of(ResourceKind::Surface)), Megabytes(c.Total()), Megabytes(c.live),
                    Megabytes(c.peakLive));
    };
    for (const auto& [owner, created] : device_->Created()) {
        row(owner.c_str(), created);
        sum.objects += created.objects;
        for (int k = 0; k < static_cast<int>(ResourceKind::Count); ++k) sum.bytes[k] += created.bytes[k];
        sum.live += created.live;
    }
    // The device's own peak is used, because owners peak at different moments: 30 MB released
    // before another owner's 40 MB is a peak of 40, not 70.
    sum.peakLive = device_->PeakLiveBytes();
    row("total", sum);
    if (budget)
        std::printf("show budget (live particle and sprite lists): %.2f MB held, %.2f MB at peak, of %.2f MB\n",
                    Megabytes(budget->Bytes()), Megabytes(budget->PeakBytes()), Megabytes(budget->ByteLimit()));
}
