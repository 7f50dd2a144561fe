/*
 * Gives scene objects their shared base behaviour: storing and loading the document settings, and
 * forwarding run-time calls to the document clone that the run-time object owns. Each frame enters
 * at StepObjectTime, which advances the clone's time line and hands the resulting clock to the
 * object's Update. Restart and PresetClocks work on the cycle of that same time line, so a preset
 * has to come after the restart. Several virtual methods here are neutral defaults that object
 * families can override.
 */
#include "document/SceneObject.h"

#include "params/ParamArchive.h"

namespace {

constexpr unsigned int kDefaultDepth = 100;
constexpr int32_t kBasePartVersion = 3;
constexpr int kDocumentObjectKind = 3;

}  // namespace

// [document side] -------------------------------------------------------------
DS_ABObj_Constructor::DS_ABObj_Constructor()
    : depth(kDefaultDepth), timeLine_(std::make_unique<DS_TimeLineControl>())
{
}

// The copy owns a separate time line, so stepping a run-time clone leaves the document object's
// clock alone. The budget is only a pointer, so both objects draw on the same one.
DS_ABObj_Constructor::DS_ABObj_Constructor(const DS_ABObj_Constructor& other)
    : DS_IOF_Item(other),
      depth(kDefaultDepth),
      placementFlag(other.placementFlag),
      budget(other.budget),
      name(other.name),
      timeLine_(std::make_unique<DS_TimeLineControl>(*other.timeLine_))
{
    depth.SetValue(other.depth.value, nullptr);
}

DS_ABObj_Constructor::~DS_ABObj_Constructor() = default;

void DS_ABObj_Constructor::Write(DS_IOF_Virtual& archive) const { WriteFields(archive); }
bool DS_ABObj_Constructor::OnMouseMove(int, int) { return false; }
void DS_ABObj_Constructor::OnClick(int, int) {}
int DS_ABObj_Constructor::GetKind() const { return kDocumentObjectKind; }
ObjectPreview DS_ABObj_Constructor::GetPreview() { return {}; }
void DS_ABObj_Constructor::Notify(int) {}
bool DS_ABObj_Constructor::AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView)
{
    if (!currentView) return false;
    regions.push_back(*currentView);
    return true;
}

void DS_ABObj_Constructor::ResetMaskKey() {}
bool DS_ABObj_Constructor::QueryClassFlag() const { return true; }
void DS_ABObj_Constructor::Restart() { timeLine_->Cycle().Reset(); }
void* DS_ABObj_Constructor::QueryObject(DS_ABObj*) { return nullptr; }
void DS_ABObj_Constructor::PresetClocks(double) {}

void DS_ABObj_Constructor::WriteFields(DS_IOF_Virtual& archive) const
{
    // Name and version come first because ReadFields takes them as the class header before any
    // field. A change to the order below needs a new version and a matching branch there.
    archive.WriteString(L"DS_ABObj_Constructor");
    archive.WriteInt(kBasePartVersion);
    archive.WriteString(name);
    WriteParam(archive, depth);
    timeLine_->Write(archive);
}

void DS_ABObj_Constructor::ReadFields(DS_IOF_Virtual& archive)
{
    // As an unsigned number a negative version becomes very large, so -1 is read with the newest
    // layout instead of failing both tests below.
    const uint32_t v = static_cast<uint32_t>(ReadClassHeader(archive));
    archive.ReadString(name);
    if (v > 2) {
        unsigned int stored = 0;
        // A depth of 0 would make the parallax factor infinite: keep the default.
        if (archive.ReadUInt(stored) && stored != 0) depth.value = stored;
    }
    // Version 1 data ends after the name, so the object keeps the time line it was constructed
    // with.
    if (v > 1) {
        // The time line was stored with a header of its own, which must be consumed before its
        // fields.
        timeLine_->ReadHeader(archive);
        timeLine_->ReadFields(archive);
    }
}

// [run-time side] -------------------------------------------------------------
DS_ABObj::DS_ABObj(std::unique_ptr<DS_ABObj_Constructor> clone) : constructor_(std::move(clone)) {}
DS_ABObj::~DS_ABObj() = default;

void DS_ABObj::SetEnabled(bool enabled) { enabled_ = enabled; }
bool DS_ABObj::NeedsBackground() { return false; }
int DS_ABObj::GetKind() { return constructor_->GetKind(); }
bool DS_ABObj::HitTest(int, int) { return false; }
void* DS_ABObj::QueryConstructor() { return constructor_->QueryObject(this); }
void DS_ABObj::Restart() { constructor_->Restart(); }
void DS_ABObj::PresetClocks(double shownSeconds, double showTime)
{
    constructor_->TimeLine().Cycle().Preset(shownSeconds, showTime);
    // The time line belongs to the base and is preset above; this call reaches the clocks a
    // derived document object adds, and does nothing for one that has none.
    constructor_->PresetClocks(shownSeconds);
}
bool DS_ABObj::AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView)
{
    return constructor_->AddScreenRegions(regions, currentView);
}

void StepObjectTime(DS_ABObj& object, double t)
{
    DS_TimeLineControl& timeLine = object.Constructor().TimeLine();
    timeLine.SetLocalTime(t);
    // Accumulate is handed the time line itself, so the local time must already be set for this
    // frame.
    timeLine.Cycle().Accumulate(t, timeLine);
    // Update receives the clock accumulated by the cycle, not the slide-show time t, so the two
    // can differ.
    object.Update(timeLine.Cycle().ObjectClock());
}
