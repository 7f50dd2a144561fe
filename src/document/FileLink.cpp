// Index: [defaults] [recorder] [link] [image link] [containers]
#include "document/FileLink.h"

#include "params/ProcessWideState.h"
#include "stream/LocalPath.h"
#include "stream/Records.h"

#include <sys/stat.h>

namespace {

// [defaults] -----------------------------------------------------------------
// Stored bytes of the smallest link: an empty string (4) and the stamp (8).
constexpr uint32_t kStoredLinkSize = 4 + 8;

// The sequence of stamps for links made from name-only records: lives for the process.
int64_t g_nameOnlyLinkSequence = 0;
// Stamps are part of a link's key, so without this reset the same name-only records, loaded again
// in one process, would get different keys.
const ProcessWideStateReset g_nameOnlyLinkSequenceReset([] { g_nameOnlyLinkSequence = 0; });

// The link writers' view of the current resource manager.
LinkSaveRecorder* g_linkSaveRecorder = nullptr;

int64_t FileModificationTime(const ds_string& path)
{
    const std::wstring local = ResolveDocumentPath(path);
    if (local.empty()) return 0;
    struct _stat64 status{};
    if (_wstat64(local.c_str(), &status) != 0) return 0;
    return static_cast<int64_t>(status.st_mtime);
}

}  // namespace

// [recorder] -----------------------------------------------------------------
LinkSaveRecorder* CurrentLinkSaveRecorder()
{
    return g_linkSaveRecorder;
}

void SetCurrentLinkSaveRecorder(LinkSaveRecorder* recorder)
{
    g_linkSaveRecorder = recorder;
}

// [link] ---------------------------------------------------------------------
DS_FileLink3::DS_FileLink3(const ds_string& filePath) : path_(filePath), stamp_(FileModificationTime(filePath)) {}

DS_FileLink3::DS_FileLink3(int32_t resourceId, const ds_string& modulePath)
    : path_(modulePath), stamp_(static_cast<int64_t>(resourceId))
{
}

DS_FileLink3::DS_FileLink3(const ResourceRecord& record)
{
    if (record.ResourceId() != 0) {
        path_ = record.ModulePath();
        // Unlike the resource id constructor, which keeps the sign, the id is widened here without
        // one: an id with all 32 bits set becomes 4294967295, not -1.
        stamp_ = static_cast<int64_t>(record.ResourceId());
    } else {
        path_ = record.Name();
        // The value is taken before the increment, so the first record gets 0 and the next 1. Two
        // records with the same name therefore never share a key.
        stamp_ = g_nameOnlyLinkSequence++;
    }
}

// The base class assignment is left out on purpose: the target keeps its own control list, and
// none of its controls is told of the new value.
DS_FileLink3& DS_FileLink3::operator=(const DS_FileLink3& other)
{
    path_ = other.path_;
    stamp_ = other.stamp_;
    return *this;
}

ds_string DS_FileLink3::GetExtension() const
{
    // The search covers the whole path, folders included: "IMG.TAR.GZ" gives ".gz", but
    // "Old.Pics\IMG" gives ".pics\img".
    const size_t dot = path_.rfind(L'.');
    if (dot == ds_string::npos) return {};
    ds_string extension = path_.substr(dot);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension;
}

void DS_FileLink3::SetKey(const FileLinkKey& key)
{
    path_ = key.path;
    stamp_ = key.stamp;
}

void DS_FileLink3::Read(DS_IOF_Virtual& archive)
{
    ds_string path;
    int64_t stamp = 0;
    // The two reads are stored independently, so data cut after the path leaves the new path
    // beside the old stamp. Callers that need a whole link must check the archive afterwards, as
    // ReadImageLinkVector does.
    if (archive.ReadString(path)) path_ = path;
    if (archive.ReadInt64(stamp)) stamp_ = stamp;
}

void DS_FileLink3::Write(DS_IOF_Virtual& archive) const
{
    if (!path_.empty() && g_linkSaveRecorder) g_linkSaveRecorder->RecordLinkedFiles(Key());
    archive.WriteString(path_);
    archive.WriteInt64(stamp_);
}

// [image link] ---------------------------------------------------------------
DS_ImageFileLink::UndoImage::UndoImage(DS_ImageFileLink* owner) : owner_(owner) {}

void DS_ImageFileLink::UndoImage::OnChange(MediaControl*)
{
    if (owner_ && cached_ != owner_->Key()) cached_ = owner_->Key();
}

void DS_ImageFileLink::UndoImage::Undo()
{
    // The history must step first, because ApplyCached copies whatever cached_ holds afterwards
    // into the owner.
    history_.StepBack(cached_);
    ApplyCached();
}

void DS_ImageFileLink::UndoImage::Redo()
{
    history_.StepForward(cached_);
    ApplyCached();
}

void DS_ImageFileLink::UndoImage::ApplyCached()
{
    if (!owner_) return;
    // SetKey tells no control, so the notification has to follow it, once the owner already holds
    // the restored key. Passing this control as the sender marks where the change came from.
    owner_->SetKey(cached_);
    owner_->NotifyControls(this);
}

DS_ImageFileLink::DS_ImageFileLink() : undo_(this)
{
    AttachControl(&undo_);
    undo_.OnChange(nullptr);
}

DS_ImageFileLink::DS_ImageFileLink(const DS_FileLink3& link) : DS_FileLink3(link), undo_(this)
{
    AttachControl(&undo_);
    // The cached key starts empty while the link already has a path. Without this call a SaveState
    // made before any change would push the empty key.
    undo_.OnChange(nullptr);
}

// Delegating through the base type leaves the other link's undo control behind. A memberwise copy
// would carry over an owner pointer to the other link.
DS_ImageFileLink::DS_ImageFileLink(const DS_ImageFileLink& other)
    : DS_ImageFileLink(static_cast<const DS_FileLink3&>(other))
{
}

DS_ImageFileLink& DS_ImageFileLink::operator=(const DS_FileLink3& other)
{
    DS_FileLink3::operator=(other);
    // The base assignment calls no control, so the undo control is brought up to date by hand.
    undo_.OnChange(nullptr);
    return *this;
}

DS_ImageFileLink& DS_ImageFileLink::operator=(const DS_ImageFileLink& other)
{
    // The cast selects the overload above; without it this operator would call itself without end.
    return *this = static_cast<const DS_FileLink3&>(other);
}

DS_ImageFileLink::~DS_ImageFileLink()
{
    // Members are destroyed before the base class, so the control list would otherwise still hold
    // a pointer to the destroyed undo control.
    RemoveControl(&undo_);
}

void DS_ImageFileLink::Edit(DS_IOF_Item*, MediaControl*) {}

void WriteImageLink(DS_IOF_Virtual& archive, const DS_ImageFileLink& link)
{
    // Registration happens even for an empty path, whereas the raw data is recorded inside Write
    // only when there is a path.
    if (g_linkSaveRecorder) g_linkSaveRecorder->RegisterImageLinkForSave(link);
    link.Write(archive);
}

// [containers] ---------------------------------------------------------------
void ReadImageLinkVector(DS_IOF_Virtual& archive, std::vector<DS_ImageFileLink>& links)
{
    const int32_t count = archive.ReadCount(kStoredLinkSize);
    for (int32_t i = 0; i < count; ++i) {
        DS_ImageFileLink link;
        link.Read(archive);
        // Checked before appending, so an entry whose path arrived but whose stamp was cut off is
        // dropped.
        if (archive.Exhausted()) return;
        // The vector stores copies made by the copy constructor, also when it grows, so each
        // element's undo control points at that element and not at this local link.
        links.push_back(link);
    }
}

void WriteImageLinkVector(DS_IOF_Virtual& archive, const std::vector<DS_ImageFileLink>& links)
{
    archive.WriteInt(static_cast<int32_t>(links.size()));
    for (const DS_ImageFileLink& link : links) WriteImageLink(archive, link);
}
