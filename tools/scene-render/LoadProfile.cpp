#include "LoadProfile.h"

#include "ProcessMemory.h"
#include "StoredNames.h"

#include "resources/DocResManager.h"
#include "stream/Archive.h"
#include "stream/ResourceBuffer.h"

#include <windows.h>

#include <cstdio>

namespace {

int64_t Ticks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double TicksToMs(int64_t ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

int64_t WorkingSet()
{
    return static_cast<int64_t>(CurrentProcessMemory().workingSet);
}

const char* const kOther = "(load, other)";

void SetOwner(TimingDevice* device, const std::string& owner)
{
    if (device) device->SetOwner(owner);
}

}  // namespace

LoadedScene ReadDocumentInPhases(const void* data, size_t size, TimingDevice* device, ReadPhases& phases)
{
    LoadedScene scene;
    if (!data || size == 0) return scene;
    const int64_t startSet = WorkingSet();
    const int64_t start = Ticks();
    ResourceBuffer buffer(data, size);
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    ds_string header;  // skipped, as the load skips it
    archive.ReadString(header);
    std::unique_ptr<DS_SlideShow_Light> show = ReadRootSlideShow(archive);
    const int64_t read = Ticks();
    phases.readMs = TicksToMs(read - start);
    const int64_t readSet = WorkingSet();
    phases.readWorkingSetDelta = readSet - startSet;
    if (archive.Refused() || show->Slides().empty()) return scene;

    SetOwner(device, kDecodedPicturesOwner);
    std::unique_ptr<DS_DocResManager> manager = ReadDocResManager(archive);
    SetOwner(device, kOther);
    phases.decodeMs = TicksToMs(Ticks() - read);
    phases.decodeWorkingSetDelta = WorkingSet() - readSet;
    g_docResManager = manager.get();
    scene.result = S_OK;
    scene.show = std::move(show);
    scene.manager = std::move(manager);
    return scene;
}

LoadProfile::Mark LoadProfile::Now() const
{
    return {Ticks(), WorkingSet(), budget_ ? static_cast<int64_t>(budget_->Bytes()) : 0};
}

LoadedScene LoadProfile::Load(const void* data, size_t size)
{
    LoadedScene scene = ReadDocumentInPhases(data, size, device_, read_);
    if (!scene.show) return scene;
    budget_ = scene.show->Budget().get();
    scene.show->InitSlides(this);
    return scene;
}

void LoadProfile::BeforePart(const DS_IOF_Item& part)
{
    const bool light = dynamic_cast<const DS_2D_Light*>(&part) != nullptr;
    current_ = (light ? "light " : "object ") + StoredClassName(part);
    SetOwner(device_, current_);
    started_ = Now();
}

void LoadProfile::AfterPart()
{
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
    sum.peakLive = device_->PeakLiveBytes();
    row("total", sum);
    if (budget)
        std::printf("show budget (live particle and sprite lists): %.2f MB held, %.2f MB at peak, of %.2f MB\n",
                    Megabytes(budget->Bytes()), Megabytes(budget->PeakBytes()), Megabytes(budget->ByteLimit()));
}
