// The parameter core: every setting of every scene object is a parameter that holds
// one value and an ordered list of observers (controls) told of each change made
// through its setter.
//
// Index: [control] [param] [value] [undo] [bound-control]
//
// Rules every class here keeps:
// - Notification runs over the list in attachment order and skips the sender; a null
//   sender reaches every control (in a MediaParamT, its own undo control first).
// - The setter notifies only when the value differs; a direct write to `value`
//   notifies nobody.
// - Copies copy values, never observers: a copy starts with a fresh list.
// - Whichever dies first, parameter or control, the other stays consistent: a dying
//   parameter calls Detach on each control still listed, and a dying bound control
//   unlinks itself only while it still has a parameter.
// - Single thread. A control must not be removed from, nor destroyed by, the list
//   that is notifying it; a notified control may set other parameters (nested
//   notification), so controls must not form a cycle.
#pragma once

#include <d3dx9math.h>

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "stream/Archive.h"  // ds_string

class DS_IOF_Item;
class MediaParam;

// [control] ----------------------------------------------------------------
// An observer of one or more parameters. Owned elsewhere (embedded in its parameter,
// in the owning object, or in a ParamBindingList); a parameter never owns its controls.
class MediaControl {
public:
    MediaControl() = default;
    MediaControl(const MediaControl&) = delete;
    MediaControl& operator=(const MediaControl&) = delete;
    virtual ~MediaControl() = default;

    // The observed parameter is being destroyed; controls that keep a pointer to it
    // clear it here and must not touch it again.
    virtual void Detach() {}
    virtual bool QueryFlag() const { return false; }
    // The observed value changed; `sender` is the control that made the change (or null).
    virtual void OnChange(MediaControl* sender) = 0;
};

// [param] ------------------------------------------------------------------
// The parameter base: the ordered control list. Copying gives a fresh, empty list;
// assignment keeps the target's own list.
class MediaParam {
public:
    MediaParam() = default;
    MediaParam(const MediaParam&) {}
    MediaParam& operator=(const MediaParam&) { return *this; }
    // Calls Detach on every control still listed, in list order.
    virtual ~MediaParam();

    // Interactive re-edit hook of the authoring side; does nothing in the player.
    virtual void Edit(DS_IOF_Item* owner, MediaControl* sender);

    // Appends `control` (not owned) to the list.
    void AttachControl(MediaControl* control);
    // Removes every occurrence of `control`.
    void RemoveControl(MediaControl* control);
    // Calls OnChange(sender) on every control in list order except `sender` itself.
    // Controls appended during the walk are reached too.
    void NotifyControls(MediaControl* sender);

    size_t ControlCount() const { return controls_.size(); }
    MediaControl* ControlAt(size_t index) const { return index < controls_.size() ? controls_[index] : nullptr; }

protected:
    // Detach every listed control and empty the list. A class whose own members or
    // bases are listed calls this first thing in its destructor, while they still live.
    void DetachAll();

private:
    std::vector<MediaControl*> controls_;
};

// [value] ------------------------------------------------------------------
// The value a parameter holds before its owner sets it: zero (D3DXVECTOR3's own
// default constructor leaves it unset, so it is zeroed here).
template <class T>
T DefaultParamValue()
{
    return T{};
}
template <>
inline D3DXVECTOR3 DefaultParamValue<D3DXVECTOR3>()
{
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Exact equality of values: == for numbers (so NaN never equals itself), all three
// components for vectors, content for strings.
template <class T>
bool SameParamValue(const T& a, const T& b)
{
    return a == b;
}
template <>
inline bool SameParamValue<D3DXVECTOR3>(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A parameter with a value. `value` may be read and written directly; a direct write
// notifies nobody.
template <class T>
class MediaParamTB : public MediaParam {
public:
    MediaParamTB() : value(DefaultParamValue<T>()) {}
    explicit MediaParamTB(const T& initial) : value(initial) {}
    MediaParamTB(const MediaParamTB& other) : MediaParam(), value(other.value) {}
    MediaParamTB& operator=(const MediaParamTB& other)
    {
        value = other.value;
        return *this;
    }

    T value;
};

template <class T>
class MediaParamT;

// [undo] -------------------------------------------------------------------
// Bounded undo history, newest entry first, with a cursor (an index: 0 is the newest
// entry, size() is past the oldest). The player never undoes; the history stays empty.
template <class T>
class UndoHistory {
public:
    static constexpr size_t kMaxEntries = 20;

    // Drops the entries newer than the cursor, puts `v` first, drops the oldest beyond
    // the cap and puts the cursor on the new entry.
    void Push(const T& v)
    {
        if (!entries_.empty()) entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        entries_.push_front(v);
        if (entries_.size() > kMaxEntries) entries_.pop_back();
        cursor_ = 0;
    }
    // Swaps `v` with the entry under the cursor and moves one older; nothing at the end.
    void StepBack(T& v)
    {
        if (entries_.empty() || cursor_ >= entries_.size()) return;
        std::swap(v, entries_[cursor_]);
        ++cursor_;
    }
    // Moves one newer and swaps `v` with that entry; nothing on the newest entry.
    void StepForward(T& v)
    {
        if (entries_.empty() || cursor_ == 0) return;
        --cursor_;
        std::swap(v, entries_[cursor_]);
    }

    size_t Size() const { return entries_.size(); }
    size_t Cursor() const { return cursor_; }
    const T& At(size_t index) const { return entries_[index]; }

private:
    std::deque<T> entries_;
    size_t cursor_ = 0;
};

// Abstract undo control.
class UndoCtrl : public MediaControl {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void SaveState() = 0;
};

// The undo control embedded in every MediaParamT: always first in its owner's list.
// It caches the owner's value on every notification.
template <class T>
class UndoCtrlT final : public UndoCtrl {
public:
    explicit UndoCtrlT(MediaParamT<T>* owner) : cached_(DefaultParamValue<T>()), owner_(owner) {}

    void Detach() override { owner_ = nullptr; }
    void OnChange(MediaControl*) override
    {
        if (owner_) cached_ = owner_->value;
    }
    void SaveState() override { history_.Push(cached_); }
    void Undo() override
    {
        history_.StepBack(cached_);
        ApplyCached();
    }
    void Redo() override
    {
        history_.StepForward(cached_);
        ApplyCached();
    }

    const T& Cached() const { return cached_; }
    const UndoHistory<T>& History() const { return history_; }

private:
    // Stores the cached value in the owner when it differs and tells every other control.
    void ApplyCached()
    {
        if (!owner_ || SameParamValue(cached_, owner_->value)) return;
        owner_->value = cached_;
        owner_->NotifyControls(this);
    }

    T cached_;
    MediaParamT<T>* owner_;
    UndoHistory<T> history_;
};

// A parameter with a value and its own undo control, first in its list for life.
// Instances: unsigned int, int, unsigned long, float, D3DXVECTOR3, ds_string.
template <class T>
class MediaParamT : public MediaParamTB<T> {
public:
    MediaParamT() : undo_(this) { AttachUndo(); }
    explicit MediaParamT(const T& initial) : MediaParamTB<T>(initial), undo_(this) { AttachUndo(); }
    // Copies the value only: the copy's list holds just its own undo control.
    MediaParamT(const MediaParamT& other) : MediaParamTB<T>(other), undo_(this) { AttachUndo(); }
    // Copies the value and re-caches the own undo control; no other control hears of it.
    MediaParamT& operator=(const MediaParamT& other)
    {
        AssignValue(other.value);
        return *this;
    }
    ~MediaParamT() override { this->DetachAll(); }

    // Stores `v` and notifies every control but `sender` when `v` differs from the
    // value; an equal value calls no control. Owners setting their own values pass null.
    void SetValue(const T& v, MediaControl* sender)
    {
        if (SameParamValue(v, this->value)) return;
        this->value = v;
        this->NotifyControls(sender);
    }
    // Stores `v` and re-caches the own undo control only (assignment semantics).
    void AssignValue(const T& v)
    {
        this->value = v;
        undo_.OnChange(nullptr);
    }

    UndoCtrlT<T>& Undo() { return undo_; }
    const UndoCtrlT<T>& Undo() const { return undo_; }

private:
    void AttachUndo()
    {
        this->AttachControl(&undo_);
        undo_.OnChange(nullptr);
    }

    UndoCtrlT<T> undo_;
};

// [bound-control] ----------------------------------------------------------
// A control bound to one parameter of type P (not owned). Its destructor unlinks it
// while the parameter lives; Detach forgets the parameter. OnChange does nothing here.
template <class P>
class MediaControlT : public MediaControl {
public:
    MediaControlT() = default;
    ~MediaControlT() override { Leave(); }

    void Detach() override { param_ = nullptr; }
    void OnChange(MediaControl*) override {}

    // Leaves the parameter observed before (if any), then observes `param` (may be
    // null), appended to its list.
    void Observe(P* param)
    {
        Leave();
        param_ = param;
        if (param_) param_->AttachControl(this);
    }
    P* Observed() const { return param_; }

private:
    void Leave()
    {
        if (param_) param_->RemoveControl(this);
        param_ = nullptr;
    }

    P* param_ = nullptr;
};
