// DS_SlideContainer: one picture of the slide show with everything shown over it.
//
// A slide holds its picture light (which draws the picture and is the render context
// of the slide's objects), two lists of scene objects and its own timing (fade-in,
// display, fade-out in seconds, or "hold"), which the slide show reads to sequence the
// slides. Read from the document, a slide holds document objects; Init turns them into
// run-time objects once; afterwards the slide updates and draws those while current.
//
// The first list is drawn (last object first, so it lies below); the second list is
// stepped and switched on and off with the slide, never drawn.
//
// A slide read from a document never holds a null object. A slide without a light is
// never handed to the slide show (see LoadSceneDocument); every operation here does
// nothing without one, so a slide assembled by hand cannot fault either.
//
// Stored form, version 6: "DS_SlideContainer", int32 6, long hold, float fade-in,
// float fade-out, float display, long (unused), string title, the light stored whole,
// the first list, the second list; each list an int32 count and the objects stored
// whole. Older versions: see ReadFields.
#pragma once

#include "document/RefPtr.h"
#include "document/SceneObject.h"
#include "params/MediaParam.h"
#include "render/Light2D.h"
#include "stream/IOF_Item.h"

#include <cstdint>
#include <memory>
#include <vector>

// Sees each light and object of a slide as Init makes it: a tool that profiles a load
// brackets each one's creation. Called on Init's thread, in Init's order.
class SlideInitObserver {
public:
    virtual void BeforePart(const DS_IOF_Item& part) = 0;
    virtual void AfterPart() = 0;

protected:
    ~SlideInitObserver() = default;
};

class DS_SlideContainer : public DS_IOF_Item {
public:
    using ObjectList = std::vector<RefPtr<DS_ABObj>>;
    using DocumentList = std::vector<std::unique_ptr<DS_ABObj_Constructor>>;

    DS_SlideContainer();
    DS_SlideContainer(const DS_SlideContainer&) = delete;
    DS_SlideContainer& operator=(const DS_SlideContainer&) = delete;
    ~DS_SlideContainer() override;

    // Version 6. The lists are written from the run-time objects' clones, then from
    // any document objects not yet initialised.
    void Write(DS_IOF_Virtual& archive) const override;
    // Before a device reset, and once the slide's fade-out is over: the light's
    // default-pool objects (its next start makes them again).
    virtual void ReleaseDeviceResources();

    // The stored fields after the class name and `version` (tested unsigned):
    //   v >= 5  long hold and three floats, stored straight; v <= 4 three uint32 whole
    //           seconds set through the timing parameters, hold 0;
    //   3 <= v <= 5  a uint32 period (hundredths; x 100 when v < 4), else 1000;
    //   the light (null when it could not be read), the first list;
    //   v < 6   the period is set into every first-list object's time line;
    //   v > 1   the second list.
    // Lists stop at a cut or an unreadable class name and keep what was read before.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // Once after loading: the light's device resources, its viewport (1, 1), and the
    // run-time objects of both lists; the document lists are emptied. The light and
    // every object draw their live lists from `budget` (the show's; null: none);
    // `observer` (null: none) brackets the light's and each object's creation.
    void Init(ShowBudget* budget = nullptr, SlideInitObserver* observer = nullptr);
    // The slide becomes current: the first list's objects restart, the light restores
    // its device resources. The second list is not restarted.
    void Start();
    // Right after Start at slide-show time `showTime`: the light and every object of
    // both lists continue as if the slide had been showing for `shownSeconds` without a
    // break (DS_ABObj::PresetClocks, DS_2D_Light::PresetClocks).
    void PresetClocks(double shownSeconds, double showTime);
    // Slide-show time t in seconds: the light (camera motion), then every object of the
    // first list and of the second list through its time line, disabled ones too.
    void Update(double t);
    // Between BeginScene and EndScene: composition when needed, the picture, the objects.
    void Render(bool keepTarget);
    // The light's post pass (borders, or its own post effect).
    void RenderPost(bool keepTarget);

    void SetViewportSize(int32_t width, int32_t height);
    void SetPlacementMode(int32_t mode);
    void EnableSecondList(bool enabled);
    RefPtr<DS_2D_Light> GetLight() const { return light_; }
    bool HasLight() const { return static_cast<bool>(light_); }

    // Composition steps this frame: the first-list objects that need the background
    // (enabled or not), plus one when the light needs composition.
    int CompositionCount();

    // Building slides in tools and tests.
    void SetLight(std::unique_ptr<DS_2D_Light> light);
    void AddDocumentObject(std::unique_ptr<DS_ABObj_Constructor> object, bool secondList = false);

    const ObjectList& Objects() const { return objects_; }
    const ObjectList& SecondObjects() const { return secondObjects_; }
    const DocumentList& Documents() const { return documents_; }
    const DocumentList& SecondDocuments() const { return secondDocuments_; }

    MediaParamT<int> hold;        // 1: the slide stays and never fades out
    MediaParamT<float> fadeIn;    // seconds
    MediaParamT<float> fadeOut;   // seconds
    MediaParamT<float> display;   // seconds between the end of the fade-in and the fade-out
    MediaParamT<int> reserved;    // stored, unused
    MediaParamTB<ds_string> title;  // stored, unused

private:
    void ReadObjectList(DS_IOF_Virtual& archive, DocumentList& list);
    void WriteObjectList(DS_IOF_Virtual& archive, const ObjectList& objects, const DocumentList& documents) const;
    static void CreateObjects(DocumentList& documents, ObjectList& objects, ShowBudget* budget,
                              SlideInitObserver* observer);

    RefPtr<DS_2D_Light> light_;
    ObjectList objects_;
    ObjectList secondObjects_;
    DocumentList documents_;
    DocumentList secondDocuments_;
};

// Reads a slide by its class name through the slide registry (null at a cut or an
// unknown name; the latter refuses the archive).
std::unique_ptr<DS_SlideContainer> ReadSlideByName(DS_IOF_Virtual& archive);
