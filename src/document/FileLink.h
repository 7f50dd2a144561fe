// File links: how a scene object names a picture, compiled effect, mesh or sound. A
// link holds a path and a 64-bit stamp, never the data; the document resource manager
// resolves it (to a copy the document carries, or to a resource of the module it names).
//
// A link whose path ends in ".dll" (any case) is a module link: the path names a module
// and the stamp is the resource id inside it. Otherwise the stamp is the file's
// modification time, or a sequence number for links made from name-only records.
//
// Stored form of every kind: string path, int64 stamp, at the owner's place among its
// fields (no class name or version of its own).
//
// Index: [key] [recorder] [link] [kinds] [image link] [containers]
#pragma once

#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <cstdint>
#include <vector>

class ResourceRecord;
class DS_ImageFileLink;

// [key] ----------------------------------------------------------------------
// The value pair of a link and the key of the resource manager's link maps. Ordered by
// path (UTF-16 code units, a shorter prefix first), then by stamp as a signed number.
struct FileLinkKey {
    ds_string path;
    int64_t stamp = 0;

    friend bool operator==(const FileLinkKey& a, const FileLinkKey& b)
    {
        return a.stamp == b.stamp && a.path == b.path;
    }
    friend bool operator!=(const FileLinkKey& a, const FileLinkKey& b) { return !(a == b); }
    friend bool operator<(const FileLinkKey& a, const FileLinkKey& b)
    {
        const int order = a.path.compare(b.path);
        return order != 0 ? order < 0 : a.stamp < b.stamp;
    }
};

// [recorder] -----------------------------------------------------------------
// What link writers tell the resource manager of the document being written, so that
// its body carries the files the links name. The manager implements it; writers never
// run in the player.
class LinkSaveRecorder {
public:
    // The raw data kept for `key` is to be saved among the linked files.
    virtual void RecordLinkedFiles(const FileLinkKey& key) = 0;
    // The frames (and frame durations) of `link`'s image are to be saved.
    virtual void RegisterImageLinkForSave(const DS_ImageFileLink& link) = 0;

protected:
    ~LinkSaveRecorder() = default;
};

// The current resource manager as link writers see it (null: links write themselves
// alone). Set by whoever makes a manager current for writing; a manager clears it when
// it is destroyed while current.
LinkSaveRecorder* CurrentLinkSaveRecorder();
void SetCurrentLinkSaveRecorder(LinkSaveRecorder* recorder);

// [link] ---------------------------------------------------------------------
// A linked file: sound data and plain files (resolved with GetRawData). Copies copy the
// path and stamp, never the control list.
class DS_FileLink3 : public MediaParam {
public:
    DS_FileLink3() = default;
    // A file of the authoring machine: stamp := its modification time in seconds since
    // 1970, or 0 when it cannot be examined (or is a path a document may not name).
    explicit DS_FileLink3(const ds_string& filePath);
    // A module resource: stamp := `resourceId` sign-extended.
    DS_FileLink3(int32_t resourceId, const ds_string& modulePath);
    explicit DS_FileLink3(const FileLinkKey& key) : path_(key.path), stamp_(key.stamp) {}
    // A record naming a module resource (id not 0): the module path and the id
    // (zero-extended). A name-only record (id 0): its name and the next value of a
    // process-wide sequence that starts at 0 (again after ResetProcessWideState).
    explicit DS_FileLink3(const ResourceRecord& record);
    DS_FileLink3(const DS_FileLink3& other) : MediaParam(), path_(other.path_), stamp_(other.stamp_) {}
    DS_FileLink3& operator=(const DS_FileLink3& other);
    ~DS_FileLink3() override = default;

    // The path from its last "." to the end, A-Z lowered; empty without a dot.
    ds_string GetExtension() const;
    bool IsModuleLink() const { return GetExtension() == L".dll"; }
    ds_string GetPath() const { return path_; }
    int64_t Stamp() const { return stamp_; }
    FileLinkKey Key() const { return {path_, stamp_}; }
    // Stores path and stamp directly; no control is called.
    void SetKey(const FileLinkKey& key);

    // Reads path and stamp and stores each that was read, directly (no control is called).
    void Read(DS_IOF_Virtual& archive);
    // Lets the current recorder save the link's raw data (when the path is not empty),
    // then writes path and stamp.
    void Write(DS_IOF_Virtual& archive) const;

private:
    ds_string path_;
    int64_t stamp_ = 0;
};

// [kinds] --------------------------------------------------------------------
// The kind tells the owner which resolution of the resource manager to use.
class DS_HLSLEffectFile : public DS_FileLink3 {  // a compiled effect: GetEffect
public:
    using DS_FileLink3::DS_FileLink3;
};

class DS_MeshFile : public DS_FileLink3 {  // an X-format mesh: GetMesh
public:
    using DS_FileLink3::DS_FileLink3;
};

// [image link] ---------------------------------------------------------------
// An image or an image sequence: GetImageSet or GetModuleImageSet. Carries an undo
// control, first in its own list for life, that caches the link's key.
class DS_ImageFileLink : public DS_FileLink3 {
public:
    // The player never calls Undo, Redo or SaveState; they restore cached keys.
    class UndoImage final : public UndoCtrl {
    public:
        explicit UndoImage(DS_ImageFileLink* owner);
        void Detach() override { owner_ = nullptr; }
        // Caches the owner's key when it differs from the cached one.
        void OnChange(MediaControl* sender) override;
        // Step the history with the cached key, copy the cached key into the owner
        // (whether or not it differs) and tell the owner's other controls.
        void Undo() override;
        void Redo() override;
        void SaveState() override { history_.Push(cached_); }

        const FileLinkKey& Cached() const { return cached_; }
        const UndoHistory<FileLinkKey>& History() const { return history_; }

    private:
        void ApplyCached();

        DS_ImageFileLink* owner_;
        FileLinkKey cached_;
        UndoHistory<FileLinkKey> history_;
    };

    DS_ImageFileLink();
    // From any link (also the copy constructor): path and stamp, a fresh undo control.
    // Explicit, so that a link of another kind never reaches an image lookup unnoticed.
    explicit DS_ImageFileLink(const DS_FileLink3& link);
    DS_ImageFileLink(const DS_ImageFileLink& other);
    // Copies path and stamp and re-caches the own undo control; no other control hears.
    DS_ImageFileLink& operator=(const DS_FileLink3& other);
    DS_ImageFileLink& operator=(const DS_ImageFileLink& other);
    // Removes the undo control from the list before it is destroyed.
    ~DS_ImageFileLink() override;

    // The authoring side's re-edit; changes nothing in the player.
    void Edit(DS_IOF_Item* owner, MediaControl* sender) override;

    UndoImage& Undo() { return undo_; }
    const UndoImage& Undo() const { return undo_; }

private:
    UndoImage undo_;
};

// Writers of image links register the link with the current recorder, then write it.
void WriteImageLink(DS_IOF_Virtual& archive, const DS_ImageFileLink& link);

// [containers] ---------------------------------------------------------------
// int32 count, then each link's stored form. Reading appends a new link per complete
// entry and stops at the end of the data; writing registers each link first.
void ReadImageLinkVector(DS_IOF_Virtual& archive, std::vector<DS_ImageFileLink>& links);
void WriteImageLinkVector(DS_IOF_Virtual& archive, const std::vector<DS_ImageFileLink>& links);
