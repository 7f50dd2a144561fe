// ShowBudget: what the live lists of one loaded show may hold together, in elements
// and in bytes (kShowBudgetElements, kShowBudgetBytes). The show owns it; each growing
// list holds a BudgetShare, which charges the budget as the list grows and gives back
// as it shrinks and when the list goes. A list whose share is refused stops growing
// exactly as at its own cap.
//
// A share never outlives the budget it charged: the show keeps its budget until every
// slide, and so every object and list, is gone. Single thread.
#pragma once

#include "common/NumericGuards.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class ShowBudget {
public:
    ShowBudget(uint64_t elementLimit = kShowBudgetElements, uint64_t byteLimit = kShowBudgetBytes)
        : elementLimit_(elementLimit), byteLimit_(byteLimit)
    {
    }
    ShowBudget(const ShowBudget&) = delete;
    ShowBudget& operator=(const ShowBudget&) = delete;

    uint64_t Elements() const { return elements_; }
    uint64_t Bytes() const { return bytes_; }
    uint64_t PeakElements() const { return peakElements_; }
    uint64_t PeakBytes() const { return peakBytes_; }
    uint64_t ElementLimit() const { return elementLimit_; }
    uint64_t ByteLimit() const { return byteLimit_; }

    // Takes `elements` and `bytes` when both fit under the limits; otherwise takes
    // nothing and answers false.
    bool Take(uint64_t elements, uint64_t bytes)
    {
        if (elements > elementLimit_ - elements_ || bytes > byteLimit_ - bytes_) return false;
        elements_ += elements;
        bytes_ += bytes;
        peakElements_ = std::max(peakElements_, elements_);
        peakBytes_ = std::max(peakBytes_, bytes_);
        return true;
    }
    // Gives back what a Take took (never more than is held).
    void Give(uint64_t elements, uint64_t bytes)
    {
        elements_ -= std::min(elements, elements_);
        bytes_ -= std::min(bytes, bytes_);
    }

private:
    uint64_t elementLimit_, byteLimit_;
    uint64_t elements_ = 0, bytes_ = 0;
    uint64_t peakElements_ = 0, peakBytes_ = 0;
};

// What one list holds of a show's budget, each element costing `elementBytes`. A copy
// holds nothing (a cloned list is charged when its owner first holds it); assigning
// gives back what the target held.
class BudgetShare {
public:
    explicit BudgetShare(uint64_t elementBytes) : elementBytes_(elementBytes) {}
    BudgetShare(const BudgetShare& other) : elementBytes_(other.elementBytes_) {}
    BudgetShare& operator=(const BudgetShare& other)
    {
        if (this != &other) {
            Release();
            elementBytes_ = other.elementBytes_;
        }
        return *this;
    }
    ~BudgetShare() { Release(); }

    // Makes the share hold `count` elements of `budget` (moving what it held from any
    // other budget). Without a budget there is always room (lists then stop only at
    // their own caps). Growing is all or nothing: false, and nothing changed, when
    // the budget has no room. Shrinking always succeeds.
    bool Hold(ShowBudget* budget, size_t count)
    {
        if (budget != budget_) {
            if (budget && !budget->Take(count, count * elementBytes_)) return false;
            Release();
            budget_ = budget;
            held_ = count;
            return true;
        }
        if (!budget_) {
            held_ = count;
            return true;
        }
        if (count > held_) {
            if (!budget_->Take(count - held_, (count - held_) * elementBytes_)) return false;
        } else {
            budget_->Give(held_ - count, (held_ - count) * elementBytes_);
        }
        held_ = count;
        return true;
    }
    // How many of `wanted` elements this share could hold in `budget` beside what other
    // shares hold, taking nothing. A list whose final size is known only once it is
    // built (a random tree, a grid laid out to a size) builds up to this and then
    // holds what it built, so the budget never carries a reservation it gives back.
    size_t Room(const ShowBudget* budget, size_t wanted) const
    {
        if (!budget) return wanted;
        const uint64_t others = budget->Elements() - (budget == budget_ ? held_ : 0);
        const uint64_t otherBytes = budget->Bytes() - (budget == budget_ ? held_ * elementBytes_ : 0);
        uint64_t room = budget->ElementLimit() - std::min(others, budget->ElementLimit());
        if (elementBytes_ > 0)
            room = std::min<uint64_t>(room, (budget->ByteLimit() - std::min(otherBytes, budget->ByteLimit())) / elementBytes_);
        return static_cast<size_t>(std::min<uint64_t>(room, wanted));
    }
    // Holds `wanted` elements, or as many as the budget leaves room for beside what
    // other shares hold; answers how many it now holds.
    size_t HoldUpTo(ShowBudget* budget, size_t wanted)
    {
        if (Hold(budget, wanted)) return wanted;
        const size_t fits = Room(budget, wanted);
        Hold(budget, fits);
        return fits;
    }
    void Release()
    {
        if (budget_) budget_->Give(held_, held_ * elementBytes_);
        budget_ = nullptr;
        held_ = 0;
    }
    size_t Held() const { return held_; }

private:
    uint64_t elementBytes_;
    ShowBudget* budget_ = nullptr;
    size_t held_ = 0;
};

// Whether `list` may take one more element: under kMaxLiveElements and within the
// show's budget, which then holds it. Shrunk lists give back at their next call.
template <class List>
bool RoomForOne(BudgetShare& share, ShowBudget* budget, const List& list)
{
    return list.size() < kMaxLiveElements && share.Hold(budget, list.size() + 1);
}

// Charges `list` as it is now (giving back what it no longer holds). A list the budget
// cannot hold whole keeps its first elements that fit, as reading keeps the first
// kMaxLiveElements.
template <class List>
void HoldList(BudgetShare& share, ShowBudget* budget, List& list)
{
    const size_t kept = share.HoldUpTo(budget, list.size());
    if (kept < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}
