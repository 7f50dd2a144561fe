// The two sides of every scene object.
//
// DS_ABObj_Constructor is the document side: the stored settings (name, parallax
// depth, time line) that a slide's object lists hold after reading. DS_ABObj is the
// run-time side, created from a clone of the document object when the slides are
// initialised; it owns that clone and is what the slide updates and draws each frame.
// The object families add their own operations after these.
#pragma once

#include "common/ShowBudget.h"
#include "document/ScreenRegion.h"
#include "document/TimeLine.h"
#include "params/MediaParam.h"
#include "stream/IOF_Item.h"

#include <memory>
#include <vector>

class DS_ABObj;
class DS_2D_Light;
class DS_ImageFileLink;

// What the authoring tool shows for an object; nothing in the player shows it.
struct ObjectPreview {
    DS_ImageFileLink* image = nullptr;
    int frame = 0;
    bool animated = false;
    float scale = 1.0f;
};

class DS_ABObj_Constructor : public DS_IOF_Item {
public:
    DS_ABObj_Constructor();
    // A deep copy: a new time line copied from the source's, the placement flag, the
    // budget, the name and the depth.
    DS_ABObj_Constructor(const DS_ABObj_Constructor& other);
    DS_ABObj_Constructor& operator=(const DS_ABObj_Constructor&) = delete;
    ~DS_ABObj_Constructor() override;

    void Write(DS_IOF_Virtual& archive) const override;
    virtual bool OnMouseMove(int x, int y);
    virtual void OnClick(int x, int y);
    virtual int GetKind() const;
    virtual ObjectPreview GetPreview();
    virtual void Notify(int message);
    // Appends the whole current 2D view and answers true; without a current view
    // (`currentView` null) it appends nothing and answers false. The caller hands the
    // view in (View2D::WholeView): this layer sits below the render core.
    virtual bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView);
    // Creates the run-time object around a clone of this document object.
    virtual DS_ABObj* CreateObject() = 0;
    virtual void ResetMaskKey();
    virtual bool QueryClassFlag() const;
    // Resets the visibility cycle of the time line (the object's slide starts).
    virtual void Restart();
    virtual void* QueryObject(DS_ABObj* runtimeObject);
    // Every clock the object advances from its object time is set to what
    // `shownSeconds` of showing would have accumulated (the object time is then
    // shownSeconds): speed clocks to shownSeconds x their factor, last seen times to
    // shownSeconds. Called after Restart; each clock-owning family adds its own. Here:
    // nothing (the time line's clock is set by the run-time object).
    virtual void PresetClocks(double shownSeconds);

    // The base part, always stored last: "DS_ABObj_Constructor", version 3, name,
    // depth, the time line stored whole.
    void WriteFields(DS_IOF_Virtual& archive) const;
    // Reads the base part with its header. Version 1 holds the name alone; version 2
    // adds the time line; version 3 the depth before it. A stored depth of 0 keeps 100.
    void ReadFields(DS_IOF_Virtual& archive);

    DS_TimeLineControl& TimeLine() { return *timeLine_; }
    const DS_TimeLineControl& TimeLine() const { return *timeLine_; }

    // Parallax depth: drawn translated by (100 / depth - 1) x the view's centre offset.
    MediaParamT<unsigned int> depth;
    // Not stored: objects read from a document keep it true, so their stored placement
    // is used; objects that place themselves apply their defaults while it is false.
    bool placementFlag = true;
    // Not stored: the budget of the show this object plays in, which its live lists
    // draw from. The slide sets it before creating the run-time object (a clone keeps
    // it); null outside a show, where lists stop only at their own caps.
    ShowBudget* budget = nullptr;
    ds_string name;

private:
    std::unique_ptr<DS_TimeLineControl> timeLine_;  // never null
};

class DS_ABObj {
public:
    // Takes ownership of the clone (never null).
    explicit DS_ABObj(std::unique_ptr<DS_ABObj_Constructor> clone);
    DS_ABObj(const DS_ABObj&) = delete;
    DS_ABObj& operator=(const DS_ABObj&) = delete;
    virtual ~DS_ABObj();

    // Draws through the slide's render context; called by its object pass only.
    virtual void Render(DS_2D_Light* context) = 0;
    virtual void Notify(int message) = 0;
    virtual void RecomputeLayout() = 0;
    virtual void SetEnabled(bool enabled);
    // True when this frame's draw reads the picture drawn behind the object, so the
    // slide must compose off-screen first.
    virtual bool NeedsBackground();
    virtual int GetKind();
    virtual bool HitTest(int x, int y);
    virtual void* QueryConstructor();
    virtual void Restart();
    // Right after Restart at slide-show time `showTime`: the object continues as if its
    // slide had been showing for `shownSeconds` without a break (a week-long one-slide
    // show replayed from its end). The time line's object clock becomes shownSeconds
    // (the step at showTime adds nothing), then the document object's clocks follow
    // (DS_ABObj_Constructor::PresetClocks); a run-time object with clocks of its own
    // sets those too. Visibility states, particles and sprites are not touched.
    virtual void PresetClocks(double shownSeconds, double showTime);
    virtual bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView);
    // The per-frame update with the object's own clock (seconds), from StepObjectTime.
    // Held in double: a slide can hold all night, and a float at 12 hours no longer
    // resolves a frame step. Classes take differences of it in double.
    virtual void Update(double objectTime) = 0;

    DS_ABObj_Constructor& Constructor() const { return *constructor_; }
    bool Enabled() const { return enabled_; }

protected:
    std::unique_ptr<DS_ABObj_Constructor> constructor_;
    bool enabled_ = true;
};

// The per-frame step of one object at slide-show time t (seconds): sets the time
// line's local time, accumulates its cycle and calls Update with the object clock.
void StepObjectTime(DS_ABObj& object, double t);
