// LoadProfile: a scene document loaded in its phases, each timed, with what the device is
// asked to create counted by owner:
//   reading       the header, the slides and their objects as stored (no device work);
//   decoding      the resource manager's body: every stored picture and mask decoded
//                 onto the device through D3DX, the other files kept as bytes;
//   initialising  each slide's light and each object made from its document object
//                 (device resources, particle pools and sprite lists made at load),
//                 grouped by class name.
// The steps are LoadSceneDocument's and InitSlides' own, watched through their
// observers, so the load measured is the load played.
//
// Ownership: made for one load on the device that counts creations (null: only times
// and working sets); the loaded scene belongs to the caller. Single thread.
#pragma once

#include "TimingDevice.h"

#include "slides/SlideShow.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The owner label of what the decoding phase creates.
inline constexpr const char* kDecodedPicturesOwner = "decoded pictures";

// Milliseconds of the reading and decoding phases of a document read in phases.
struct ReadPhases {
    double readMs = 0;
    double decodeMs = 0;
    int64_t readWorkingSetDelta = 0;  // bytes the working set grew by in each
    int64_t decodeWorkingSetDelta = 0;
};

// The document's bytes read by LoadSceneDocument itself, its two phases timed; the
// owner label is kDecodedPicturesOwner while the manager's body is read.
LoadedScene ReadDocumentInPhases(const void* data, size_t size, TimingDevice* device, ReadPhases& phases);

class LoadProfile final : public SlideInitObserver {
public:
    explicit LoadProfile(TimingDevice* device) : device_(device) {}

    // Reads the document and initialises its slides (null show when it was refused).
    LoadedScene Load(const void* data, size_t size);

    void BeforePart(const DS_IOF_Item& part) override;
    void AfterPart() override;

    // The phase table, then the owner table (what `budget` holds now and at its peak
    // closes it).
    void Print(const ShowBudget* budget) const;

private:
    struct PartCost {
        size_t count = 0;
        double ms = 0;
        int64_t workingSetDelta = 0;
        int64_t budgetDelta = 0;
    };
    struct Mark {
        int64_t ticks = 0;
        int64_t workingSet = 0;
        int64_t budget = 0;
    };
    Mark Now() const;

    TimingDevice* device_;
    const ShowBudget* budget_ = nullptr;
    ReadPhases read_;
    std::map<std::string, PartCost> parts_;  // by owner label
    std::string current_;
    Mark started_;
};
