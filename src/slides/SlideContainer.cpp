// Index: [defaults] [stored form] [lifecycle] [frame]
#include "slides/SlideContainer.h"

#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"

namespace {

// [defaults] -----------------------------------------------------------------
constexpr const wchar_t* kClassName = L"DS_SlideContainer";
// Write stores this layout and no other, so a slide read from an older version is saved in the new
// form.
constexpr int32_t kWrittenVersion = 6;
constexpr int kDefaultHold = 0;
constexpr float kDefaultFadeIn = 1.0f;
constexpr float kDefaultFadeOut = 1.0f;
constexpr float kDefaultDisplay = 10.0f;
constexpr int kDefaultReserved = 0;
// The time-line period (hundredths) that slides of versions 1 and 2 set.
constexpr uint32_t kOldSlidePeriod = 1000;
// Smallest stored object: an empty class name (4 bytes) and a version.
constexpr uint32_t kMinStoredObject = 4 + 4;

}  // namespace

DS_SlideContainer::DS_SlideContainer()
    : hold(kDefaultHold),
      fadeIn(kDefaultFadeIn),
      fadeOut(kDefaultFadeOut),
      display(kDefaultDisplay),
      reserved(kDefaultReserved)
{
}

DS_SlideContainer::~DS_SlideContainer() = default;

// [stored form] ----------------------------------------------------------------
void DS_SlideContainer::Write(DS_IOF_Virtual& archive) const
{
    // The order must match what ReadFields takes for version 6. No period follows the title,
    // because only versions 3 to 5 store one.
    archive.WriteString(kClassName);
    archive.WriteInt(kWrittenVersion);
    archive.WriteLong(hold.value);
    archive.WriteFloat(fadeIn.value);
    archive.WriteFloat(fadeOut.value);
    archive.WriteFloat(display.value);
    archive.WriteLong(reserved.value);
    archive.WriteString(title.value);
    if (light_) light_->Write(archive);
    WriteObjectList(archive, objects_, documents_);
    WriteObjectList(archive, secondObjects_, secondDocuments_);
}

void DS_SlideContainer::WriteObjectList(DS_IOF_Virtual& archive, const ObjectList& objects,
                                        const DocumentList& documents) const
{
    // One count covers both sources, since the reader sees a single list. Init empties the
    // documents as it fills the objects, so usually just one of the two loops has anything to
    // write.
    archive.WriteInt(static_cast<int32_t>(objects.size() + documents.size()));
    for (const RefPtr<DS_ABObj>& object : objects) object->Constructor().Write(archive);
    for (const auto& document : documents) document->Write(archive);
}

namespace {

// A stored long straight into an int setting.
void ReadLongDirect(DS_IOF_Virtual& archive, MediaParamT<int>& param)
{
    long stored = 0;
    // A failed read leaves the parameter at the default set by the constructor.
    if (archive.ReadLong(stored)) param.value = static_cast<int>(stored);
}

// Whole seconds of older slides, set through the parameter.
void ReadWholeSeconds(DS_IOF_Virtual& archive, MediaParamT<float>& param)
{
    uint32_t seconds = 0;
    if (archive.ReadUInt(seconds)) param.SetValue(static_cast<float>(seconds), nullptr);
}

}  // namespace

void DS_SlideContainer::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // Unsigned, so a negative version passes every "at least" test and is read as the newest
    // layout: -1 becomes 4294967295.
    const uint32_t v = static_cast<uint32_t>(version);
    if (v >= 5) {
        ReadLongDirect(archive, hold);
        ReadParamDirect(archive, fadeIn);
        ReadParamDirect(archive, fadeOut);
        ReadParamDirect(archive, display);
    } else {
        // These versions store no hold, so it keeps its default. A stored 10 becomes 10.0 seconds.
        ReadWholeSeconds(archive, fadeIn);
        ReadWholeSeconds(archive, fadeOut);
        ReadWholeSeconds(archive, display);
    }
    ReadLongDirect(archive, reserved);
    ReadParamDirect(archive, title);

    uint32_t period = kOldSlidePeriod;
    // A version 3 slide that stores 30 gets 30 x 100 = 3000 hundredths; a version 4 slide that
    // stores 3000 uses it as it is. The field has to be read here, before the light, to keep the
    // archive in step.
    if (v >= 3 && v <= 5) {
        archive.ReadUInt(period);
        if (v < 4) period *= 100;  // stored in seconds
    }

    std::unique_ptr<DS_2D_Light> light = ReadLightByName(archive);
    // release() gives up the raw pointer, so the RefPtr alone owns the light. Without a light the
    // reading still goes on to the lists; it is AddSlide that later leaves such a slide out of the
    // show.
    if (light) light_ = RefPtr<DS_2D_Light>(light.release());
    ReadObjectList(archive, documents_);
    // Done before the second list is read and for the first list only: the period replaces
    // whatever its objects brought with them, while second-list objects keep their own.
    if (v < 6)
        for (const auto& document : documents_) document->TimeLine().period.SetValue(period, nullptr);
    if (v > 1) ReadObjectList(archive, secondDocuments_);
}

// Stops at a cut (the object that ran out is dropped) or an unreadable name.
void DS_SlideContainer::ReadObjectList(DS_IOF_Virtual& archive, DocumentList& list)
{
    const int32_t count = archive.ReadCount(kMinStoredObject);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<DS_ABObj_Constructor> object = ReadByName(GetObjectReaders(), archive);
        if (!object || archive.Exhausted()) return;
        list.push_back(std::move(object));
    }
}

std::unique_ptr<DS_SlideContainer> ReadSlideByName(DS_IOF_Virtual& archive)
{
    return ReadByName(GetSlideReaders(), archive);
}

// This name has to stay the same text as kClassName, which Write stores, or saved slides would not
// be found in the registry by ReadSlideByName.
LUMEN_REGISTER_SLIDE(DS_SlideContainer, L"DS_SlideContainer");

// [lifecycle] ------------------------------------------------------------------
void DS_SlideContainer::SetLight(std::unique_ptr<DS_2D_Light> light)
{
    // Null drops the present light, after which Render and RenderPost do nothing.
    light_ = light ? RefPtr<DS_2D_Light>(light.release()) : RefPtr<DS_2D_Light>();
}

void DS_SlideContainer::AddDocumentObject(std::unique_ptr<DS_ABObj_Constructor> object, bool secondList)
{
    // Later loops dereference the entries without a test, so a null object has to be kept out
    // here.
    if (object) (secondList ? secondDocuments_ : documents_).push_back(std::move(object));
}

// A document object that makes no run-time object is left out.
void DS_SlideContainer::CreateObjects(DocumentList& documents, ObjectList& objects, ShowBudget* budget,
                                      SlideInitObserver* observer)
{
    for (const auto& document : documents) {
        // Set before CreateObject, so that the budget is already in place when the run-time object
        // is made.
        document->budget = budget;
        if (observer) observer->BeforePart(*document);
        if (DS_ABObj* object = document->CreateObject()) objects.push_back(RefPtr<DS_ABObj>(object));
        if (observer) observer->AfterPart();
    }
    // Once the list is empty, a second Init makes no duplicates, and Write does not store an
    // object both in its run-time form and as a document.
    documents.clear();
}

void DS_SlideContainer::Init(ShowBudget* budget, SlideInitObserver* observer)
{
    if (light_) {
        // The light gets its budget before its device resources are made, and it is ready before
        // the first object is created. The 1 x 1 viewport is only a start value: the show sets the
        // back buffer's size when the slide starts.
        light_->budget = budget;
        if (observer) observer->BeforePart(*light_);
        light_->CreateDeviceResources();
        light_->SetViewportSize(1, 1);
        if (observer) observer->AfterPart();
    }
    CreateObjects(documents_, objects_, budget, observer);
    CreateObjects(secondDocuments_, secondObjects_, budget, observer);
}

void DS_SlideContainer::Start()
{
    for (const RefPtr<DS_ABObj>& object : objects_) object->Restart();
    if (light_) light_->RestoreDeviceResources();
}

void DS_SlideContainer::PresetClocks(double shownSeconds, double showTime)
{
    if (light_) light_->PresetClocks(shownSeconds, showTime);
    for (const RefPtr<DS_ABObj>& object : objects_) object->PresetClocks(shownSeconds, showTime);
    for (const RefPtr<DS_ABObj>& object : secondObjects_) object->PresetClocks(shownSeconds, showTime);
}

void DS_SlideContainer::ReleaseDeviceResources()
{
    if (light_) light_->ReleaseDeviceResources();
}

void DS_SlideContainer::SetViewportSize(int32_t width, int32_t height)
{
    if (light_) light_->SetViewportSize(width, height);
}

void DS_SlideContainer::SetPlacementMode(int32_t mode)
{
    if (light_) light_->SetPlacementMode(mode);
}

void DS_SlideContainer::EnableSecondList(bool enabled)
{
    for (const RefPtr<DS_ABObj>& object : secondObjects_) object->SetEnabled(enabled);
}

// [frame] ----------------------------------------------------------------------
void DS_SlideContainer::Update(double t)
{
    if (light_) light_->Update(t);
    for (const RefPtr<DS_ABObj>& object : objects_) StepObjectTime(*object, t);
    for (const RefPtr<DS_ABObj>& object : secondObjects_) StepObjectTime(*object, t);
}

int DS_SlideContainer::CompositionCount()
{
    int n = 0;
    // Second-list objects are not counted because they are never drawn. Two first-list objects
    // that need the background and a light that needs composition give 2 + 1 = 3.
    for (const RefPtr<DS_ABObj>& object : objects_)
        if (object->NeedsBackground()) ++n;
    if (light_ && light_->NeedsComposition()) ++n;
    return n;
}

void DS_SlideContainer::Render(bool keepTarget)
{
    if (!light_) return;
    // With a count of 0 the composition is not begun at all. The count has to be known before
    // drawing starts, since RenderObjects takes it as well.
    int n = CompositionCount();
    // A pair without textures cannot compose: everything goes to the back buffer.
    if (n > 0 && !light_->BeginComposition()) n = 0;
    // The picture goes first, because the objects are drawn over it.
    light_->RenderPicture(keepTarget);
    light_->RenderObjects(objects_, n);
}

void DS_SlideContainer::RenderPost(bool keepTarget)
{
    if (light_) light_->RenderPost(keepTarget);
}
