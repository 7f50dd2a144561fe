// Sound objects: the document side (DS_Sound_Ctrl, the base of the WAV and MP3 objects)
// and the run-time DS_Sound, which draws nothing and starts and stops its sound with the
// time line's state code (0 visible: play; 1 invisible: stop).
//
// Stored form of the base part: "DS_Sound_Ctrl", int32 version 3, uint32 volume, uint32
// pan, then the DS_ABObj_Constructor part. Versions below 3 also hold an int32 time-line
// mode and two uint32 values n, m: the invisible range n x 100 .. m x 100 hundredths.
#pragma once

#include "document/SceneObject.h"

#include <memory>

class DS_Sound_Ctrl : public DS_ABObj_Constructor {
public:
    DS_Sound_Ctrl();
    // The time line (per the base), volume and pan.
    DS_Sound_Ctrl(const DS_Sound_Ctrl& other);
    ~DS_Sound_Ctrl() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The sound icon of module "common_res.dll" (resource 2016); nothing in the player shows it.
    ObjectPreview GetPreview() override;
    // A DS_Sound around a clone of this object; the sound prepares the clone.
    DS_ABObj* CreateObject() override;

    // Loads the sound (once) and applies volume and pan. Run-time clones only.
    virtual void Prepare() = 0;
    virtual void Stop() = 0;
    // Per frame while active: starts or stops by the time line's state code.
    virtual void Update(double objectTime) = 0;
    // A copy that shares nothing it could release or delete twice.
    virtual std::unique_ptr<DS_Sound_Ctrl> Clone() const = 0;

    // The base part with its header (see above).
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaParamT<unsigned int> volume;  // 0..100 (larger stored values act as 100)
    MediaParamT<unsigned int> pan;     // 0 left, 50 centre, 100 right
};

class DS_Sound final : public DS_ABObj {
public:
    // Owns `clone` and prepares it.
    explicit DS_Sound(std::unique_ptr<DS_Sound_Ctrl> clone);

    void Render(DS_2D_Light*) override {}
    void Notify(int) override {}
    void RecomputeLayout() override {}
    // Off stops the sound; an inactive sound is not updated.
    void SetEnabled(bool enabled) override;
    int GetKind() override { return 1; }
    void Update(double objectTime) override;

    DS_Sound_Ctrl& Sound() const { return *sound_; }
    bool Active() const { return active_; }

private:
    DS_Sound_Ctrl* sound_;  // the clone the base owns
    bool active_ = true;
};
