// Bindings: an object that must react when one of its settings changes binds one of
// its own methods to that parameter. The binding is a control that calls the method;
// the object keeps its bindings in a ParamBindingList, which owns and destroys them.
//
// Lifetime: bindings are made in the owning object's constructor (a copy makes its
// own; a list is never copied). Whichever dies first, the parameter or the list, the
// other stays consistent (see MediaParam.h). A callback must not destroy its own
// binding or list; callbacks run inside the parameter's notification.
#pragma once

#include "params/MediaParam.h"

#include <memory>
#include <typeinfo>
#include <vector>

// Calls (target->*callback)() on every change of the observed parameter; the sender
// is ignored. Not called when bound.
template <class C>
class DS_FunLightCtrl2 final : public MediaControlT<MediaParam> {
public:
    using Callback = void (C::*)();
    DS_FunLightCtrl2(Callback callback, C* target) : callback_(callback), target_(target) {}

    void OnChange(MediaControl*) override
    {
        if (target_) (target_->*callback_)();
    }

private:
    Callback callback_;
    C* target_;
};

// Calls (target->*callback)(value) with the observed parameter's current value on
// every change; the sender is ignored. Called once when bound.
template <class T, class C>
class DS_FunLightCtrl final : public MediaControlT<MediaParamTB<T>> {
public:
    using Callback = void (C::*)(T);
    DS_FunLightCtrl(Callback callback, C* target) : callback_(callback), target_(target) {}

    void OnChange(MediaControl*) override
    {
        MediaParamTB<T>* param = this->Observed();
        if (target_ && param) (target_->*callback_)(param->value);
    }

private:
    Callback callback_;
    C* target_;
};

// The bindings an object made, and the object whose methods they call.
//
// A new list has no target and owns its target (deleting it when the list dies); an
// object binding its own methods calls SetTarget(this, false) first. Every Bind must
// name a method of the class the target was set as: a method of another class binds
// nothing (Bind answers false), since the target's type could not be converted.
class ParamBindingList {
public:
    ParamBindingList() = default;
    ParamBindingList(const ParamBindingList&) = delete;
    ParamBindingList& operator=(const ParamBindingList&) = delete;
    // Deletes every listener in binding order (each unlinks from a live parameter),
    // then the target when owned.
    ~ParamBindingList();

    template <class C>
    void SetTarget(C* target, bool ownsTarget)
    {
        target_ = target;
        targetType_ = &typeid(C);
        ownsTarget_ = ownsTarget;
        deleteTarget_ = [](void* p) { delete static_cast<C*>(p); };
    }

    // Binds `callback` to `param` and calls it at once with the current value.
    template <class T, class C>
    bool Bind(MediaParamTB<T>& param, void (C::*callback)(T))
    {
        C* target = TargetAs<C>();
        if (!target) return false;
        auto listener = std::make_unique<DS_FunLightCtrl<T, C>>(callback, target);
        listener->Observe(&param);
        listener->OnChange(nullptr);
        listeners_.push_back(std::move(listener));
        return true;
    }

    // Binds `callback` to `param`; it is first called on the next change.
    template <class C>
    bool Bind(MediaParam& param, void (C::*callback)())
    {
        C* target = TargetAs<C>();
        if (!target) return false;
        auto listener = std::make_unique<DS_FunLightCtrl2<C>>(callback, target);
        listener->Observe(&param);
        listeners_.push_back(std::move(listener));
        return true;
    }

    size_t Size() const { return listeners_.size(); }

private:
    template <class C>
    C* TargetAs() const
    {
        if (!target_ || !targetType_ || *targetType_ != typeid(C)) return nullptr;
        return static_cast<C*>(target_);
    }

    void* target_ = nullptr;
    const std::type_info* targetType_ = nullptr;
    bool ownsTarget_ = true;
    void (*deleteTarget_)(void*) = nullptr;
    std::vector<std::unique_ptr<MediaControl>> listeners_;
};
