// The slide: its stored versions, both object lists through initialisation, start and
// update, and when its drawing composes off-screen.
#include "slides/SlideTestSupport.h"

#include "support/ByteBuilder.h"

#include <map>

namespace {

// [stored versions] ------------------------------------------------------------
struct VersionRow {
    // Also decides which fields StoredSlide writes. The rows cover 1 to 6, so each layout change
    // is tried on both sides.
    int32_t version;
    int hold;              // expected
    uint32_t period;       // expected period (hundredths) of the first-list object
    size_t secondObjects;  // expected second-list length
};

// A slide of `version` with hold 1 (when stored), timings 2 / 3 / 15, period 7 (when
// stored), one object in each list (when stored), then a marker.
std::vector<uint8_t> StoredSlide(int32_t version)
{
    // The layout choices below compare the version as unsigned, so a negative one would take the
    // branch of the highest versions, not of the oldest.
    const uint32_t v = static_cast<uint32_t>(version);
    ByteBuilder b;
    b.Str(L"DS_SlideContainer").I32(version);
    // From version 5 on a hold flag comes first and the timings are floats; before that they are
    // three integers with no flag, which is why those rows expect hold 0. The stored order is
    // fade-in 2, fade-out 3, display 15: the display time comes last, not between the fades.
    if (v >= 5) b.I32(1).F32(2).F32(3).F32(15);
    else b.U32(2).U32(3).U32(15);
    b.I32(7).Str(L"title");
    // Only versions 3 to 5 carry a period for the whole slide. The same stored 7 is expected as
    // 700 hundredths in version 3 (whole seconds) but as 7 in versions 4 and 5; the other versions
    // store none and their rows expect 1000.
    if (v >= 3 && v <= 5) b.U32(7);
    DS_2D_Light light;
    // The light and the objects are written by their own Write, so these bytes follow their
    // current layout; only the slide's own fields are spelled out by hand.
    b.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { light.Write(a); }));
    const auto object = TestObjectRecipe(1, 0xFFFFFFFF, 0, 0, 1, 1);
    const std::vector<uint8_t> stored = WrittenBytes([&](DS_IOF_Virtual& a) { object->Write(a); });
    b.I32(1).Bytes(stored);
    // Each list is a count followed by its objects. Version 1 ends after the first list, so a
    // reader that looked for a second count there would swallow the marker.
    if (v > 1) b.I32(1).Bytes(stored);
    // Directly follows the slide's last byte: reading one field too many or too few makes the
    // caller get a different value here.
    b.U32(0xABCD1234);
    return b.bytes;
}

TEST(SlideVersions, EachStoredVersionReads)
{
    const VersionRow rows[] = {
        {1, 0, 1000, 0}, {2, 0, 1000, 1}, {3, 0, 700, 1}, {4, 0, 7, 1}, {5, 1, 7, 1}, {6, 1, 1000, 1},
    };
    for (const VersionRow& row : rows) {
        StoredReader stored(StoredSlide(row.version));
        std::unique_ptr<DS_SlideContainer> slide = ReadSlideByName(stored.archive);
        ASSERT_NE(slide, nullptr) << "version " << row.version;
        EXPECT_EQ(slide->hold.value, row.hold) << "version " << row.version;
        EXPECT_FLOAT_EQ(slide->fadeIn.value, 2.0f);
        EXPECT_FLOAT_EQ(slide->fadeOut.value, 3.0f);
        EXPECT_FLOAT_EQ(slide->display.value, 15.0f);
        EXPECT_EQ(slide->reserved.value, 7);
        EXPECT_EQ(slide->title.value, L"title");
        EXPECT_TRUE(slide->HasLight()) << "version " << row.version;
        ASSERT_EQ(slide->Documents().size(), 1u) << "version " << row.version;
        // The period is stored with the slide but checked on the object's time line: reading the
        // slide has to hand it down to its first-list object.
        EXPECT_EQ(slide->Documents()[0]->TimeLine().period.value, row.period) << "version " << row.version;
        EXPECT_EQ(slide->SecondDocuments().size(), row.secondObjects) << "version " << row.version;
        uint32_t marker = 0;
        EXPECT_TRUE(stored.archive.ReadUInt(marker));
        EXPECT_EQ(marker, 0xABCD1234u) << "version " << row.version << " read exactly its own bytes";
        EXPECT_FALSE(stored.archive.Refused());
    }
}

TEST(SlideVersions, WriteThenReadKeepsEverything)
{
    DS_SlideContainer slide;
    slide.hold.value = 1;
    slide.fadeIn.value = 0.5f;
    slide.display.value = 4.25f;
    slide.fadeOut.value = 2;
    slide.reserved.value = -3;
    slide.title.value = L"Night";
    slide.SetLight(std::make_unique<DS_2D_Light>());
    // The slide takes its objects as unique_ptr, so the recipe's object is copied into a new one.
    // A second argument of true, as in the next call, puts the object in the second list.
    slide.AddDocumentObject(std::make_unique<TestObjectDoc>(*TestObjectRecipe(5, 0xFF123456, 1, 2, 3, 4, true)));
    slide.AddDocumentObject(std::make_unique<TestObjectDoc>(*TestObjectRecipe(6, 0xFF654321, 0, 0, 9, 9)), true);
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { slide.Write(a); });

    StoredReader stored(bytes);
    std::unique_ptr<DS_SlideContainer> read = ReadSlideByName(stored.archive);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hold.value, 1);
    EXPECT_FLOAT_EQ(read->fadeIn.value, 0.5f);
    EXPECT_FLOAT_EQ(read->display.value, 4.25f);
    EXPECT_FLOAT_EQ(read->fadeOut.value, 2.0f);
    EXPECT_EQ(read->reserved.value, -3);
    EXPECT_EQ(read->title.value, L"Night");
    ASSERT_EQ(read->Documents().size(), 1u);
    ASSERT_EQ(read->SecondDocuments().size(), 1u);
    const auto& first = static_cast<const TestObjectDoc&>(*read->Documents()[0]);
    EXPECT_EQ(first.id, 5);
    EXPECT_TRUE(first.needsBackground);
    // Writing the slide just read must give the same bytes again, which also covers what is not
    // compared one by one above, such as the colours, the rectangles and the second-list object.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), bytes);
}

// [lists] -------------------------------------------------------------------------
class SlideListsTest : public SlideFixture {
protected:
    // Returns copies in the order logged, so a result stays valid after the log is cleared. It
    // does not clear the log itself: a test that wants the events of one frame must do so before
    // that frame.
    std::vector<TestObjectEvent> EventsOf(TestObjectEvent::Kind kind)
    {
        std::vector<TestObjectEvent> out;
        for (const TestObjectEvent& e : TestObjectLog())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

TEST_F(SlideListsTest, InitTurnsDocumentObjectsIntoRunTimeObjects)
{
    SlideRecipe recipe;
    recipe.objects = {TestObjectRecipe(1, 0xFF00FF00, 0, 0, 8, 8), TestObjectRecipe(2, 0xFF00FF00, 0, 0, 8, 8)};
    recipe.secondObjects = {TestObjectRecipe(3, 0xFF00FF00, 0, 0, 8, 8)};
    ASSERT_EQ(Load(WriteDocument({recipe})), S_OK);
    const DS_SlideContainer& slide = *Show().Slides()[0];
    // Loading has already run the initialisation, so the document lists are empty and the run-time
    // lists hold the objects, in the same order and still giving access to their documents through
    // Doc().
    EXPECT_TRUE(slide.Documents().empty());
    EXPECT_TRUE(slide.SecondDocuments().empty());
    ASSERT_EQ(slide.Objects().size(), 2u);
    ASSERT_EQ(slide.SecondObjects().size(), 1u);
    EXPECT_EQ(static_cast<TestObject&>(*slide.Objects()[0]).Doc().id, 1);
    EXPECT_EQ(static_cast<TestObject&>(*slide.Objects()[1]).Doc().id, 2);
}

TEST_F(SlideListsTest, SecondListIsSteppedAndSwitchedButNeverDrawnNorRestarted)
{
    // Two slides of 1 + 1 + 1 s: the second list of slide 1 is enabled while it shows.
    SlideRecipe first;
    first.fadeIn = first.display = first.fadeOut = 1;
    first.objects = {TestObjectRecipe(1, 0xFF00FF00, 0, 0, 8, 8)};
    // As large as the screen, so a single draw of it would hide both the red picture and the green
    // object probed below.
    first.secondObjects = {TestObjectRecipe(2, 0xFFFFFF00, 0, 0, 256, 256)};
    SlideRecipe second = first;
    second.picture = kBluePicture;
    second.objects.clear();
    second.secondObjects.clear();
    ASSERT_EQ(Load(WriteDocument({first, second})), S_OK);

    Frame(10.0);  // slide 1 starts
    const auto restarts = EventsOf(TestObjectEvent::kRestart);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].id, 1) << "only the first list restarts";
    const auto enables = EventsOf(TestObjectEvent::kEnable);
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].id, 2);
    // The second list is stepped and not drawn: the yellow rectangle over the whole
    // screen never shows, the first-list object draws.
    EXPECT_EQ(EventsOf(TestObjectEvent::kUpdate).size(), 2u);
    // This loop would also pass if nothing had been drawn; the green probe at (4, 4) is what shows
    // that object 1 was.
    for (const TestObjectEvent& e : EventsOf(TestObjectEvent::kRender)) EXPECT_EQ(e.id, 1);
    EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kRed));
    EXPECT_TRUE(ProbeBackBuffer().Near(4, 4, kGreen));

    TestObjectLog().clear();
    Frame(12.5);  // past 1 + 1 + 1 s since the start time 9: slide 2
    const auto disables = EventsOf(TestObjectEvent::kDisable);
    ASSERT_EQ(disables.size(), 1u);
    EXPECT_EQ(disables[0].id, 2);
    // Slide 2 has no objects, so an update logged in this frame could only come from slide 1,
    // which must not be stepped once more while it is switched off.
    EXPECT_TRUE(EventsOf(TestObjectEvent::kUpdate).empty()) << "a slide that is not current is not stepped";

    TestObjectLog().clear();
    // Slide 2 started at the update that switched to it, 12.5, and lasts 3 s, so it is over after
    // 15.5 and this frame returns to slide 1.
    Frame(16.0);  // slide 1 again: its second list is enabled, not restarted, stepped
    EXPECT_EQ(EventsOf(TestObjectEvent::kEnable).size(), 1u);
    const auto restartsAgain = EventsOf(TestObjectEvent::kRestart);
    ASSERT_EQ(restartsAgain.size(), 1u);
    EXPECT_EQ(restartsAgain[0].id, 1);
    const auto updates = EventsOf(TestObjectEvent::kUpdate);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].id, 1);
    EXPECT_EQ(updates[1].id, 2) << "the first list, then the second";
}

// [composition] ----------------------------------------------------------------
struct CompositionRow {
    const char* what;
    std::vector<bool> needsBackground;  // per object, first list order
    int expectedCount;
    std::vector<int> drawOrder;         // ids drawn
    std::vector<bool> composingAtDraw;  // per draw
};

TEST_F(SlideListsTest, CompositionIsCountedAndBegunOnlyWhenNeeded)
{
    // Drawing stays off-screen until the last object that needs the background has its turn; that
    // one and those after it go to the back buffer. With objects 1 and 3 needing it, the count is
    // 2: 3 and 2 are drawn while composing, and 1 on the back buffer. With only object 2, just 3
    // is drawn while composing.
    const CompositionRow rows[] = {
        {"none needs the background", {false, false, false}, 0, {3, 2, 1}, {false, false, false}},
        {"the second needs it", {false, true, false}, 1, {3, 2, 1}, {true, false, false}},
        {"the first and third need it", {true, false, true}, 2, {3, 2, 1}, {true, true, false}},
    };
    for (const CompositionRow& row : rows) {
        SlideRecipe recipe;
        for (int i = 0; i < 3; ++i)
            recipe.objects.push_back(TestObjectRecipe(i + 1, 0xFF00FF00, 0, 0, 8, 8, row.needsBackground[i]));
        ASSERT_EQ(Load(WriteDocument({recipe})), S_OK);
        // Taken anew for each row, because every Load replaces the show and the slides in it.
        DS_SlideContainer& slide = *Show().Slides()[0];
        EXPECT_EQ(slide.CompositionCount(), row.expectedCount) << row.what;
        // Leaves only the events of the one frame below, so that the draw order can be compared as
        // a whole.
        TestObjectLog().clear();
        Frame(1.0);
        std::vector<int> drawn;
        std::vector<bool> composing;
        for (const TestObjectEvent& e : TestObjectLog()) {
            if (e.kind != TestObjectEvent::kRender) continue;
            drawn.push_back(e.id);
            composing.push_back(e.composing);
            EXPECT_EQ(e.onBackBuffer, !e.composing) << row.what << ": object " << e.id;
        }
        EXPECT_EQ(drawn, row.drawOrder) << row.what << ": last listed is drawn first";
        EXPECT_EQ(composing, row.composingAtDraw) << row.what;
        EXPECT_FALSE(slide.GetLight()->IsComposing()) << row.what << ": the frame ends on the back buffer";
        // The objects cover only the 8 x 8 corner, so red at the centre shows that the picture
        // itself reached the back buffer, also when it was composed off-screen first.
        EXPECT_TRUE(ProbeBackBuffer().Near(kWidth / 2, kHeight / 2, kRed)) << row.what;
    }
}

TEST_F(SlideListsTest, ObjectsDrawOverThePictureLastListedBelow)
{
    SlideRecipe recipe;
    // Object 1 (drawn last) covers the left half, object 2 the whole top half.
    recipe.objects = {TestObjectRecipe(1, 0xFF0000FF, 0, 0, 128, 256), TestObjectRecipe(2, 0xFF00FF00, 0, 0, 256, 128)};
    ASSERT_EQ(Load(WriteDocument({recipe})), S_OK);
    Frame(1.0);
    PixelProbe probe = ProbeBackBuffer();
    // (64, 64) lies in both rectangles and so decides the order; (192, 64) lies only in object
    // 2's, and (192, 192) in neither.
    EXPECT_TRUE(probe.Near(64, 64, kBlue)) << "the first listed lies on top";
    EXPECT_TRUE(probe.Near(192, 64, kGreen));
    EXPECT_TRUE(probe.Near(192, 192, kRed)) << "the picture below";
}

// [night-long clocks] ----------------------------------------------------------
// A held slide stepped to twelve hours draws what it drew in its first seconds: the
// picture, its fade and its objects where they were (the second list never drawn).
TEST_F(SlideListsTest, AHeldSlideDrawsAfterTwelveHoursWhatItDrewAtFirst)
{
    SlideRecipe recipe;
    recipe.hold = 1;
    recipe.objects = {TestObjectRecipe(1, 0xFF0000FF, 0, 0, 128, 128), TestObjectRecipe(2, 0x8000FF00, 64, 64, 192, 192)};
    recipe.secondObjects = {TestObjectRecipe(3, 0xFFFFFFFF, 0, 192, 256, 256)};
    ASSERT_EQ(Load(WriteDocument({recipe})), S_OK);
    Frame(2.0);
    const PixelProbe early = ProbeBackBuffer();
    // Without this check two equally empty frames would count as equal.
    ASSERT_TRUE(early.Near(32, 32, kBlue)) << "drawn at all";
    // The first of these frames jumps from 2 s to twelve hours in one step; the others follow it
    // by one 60 Hz frame and by half a second.
    for (const double t : {43200.0, 43200.0 + 1.0 / 60.0, 43200.0 + 0.5}) {
        Frame(t);
        const PixelProbe late = ProbeBackBuffer();
        // Samples a grid of 16 x 16 points over the whole target, with a tolerance of 1 per
        // channel for rounding.
        for (int y = 8; y < 256; y += 16)
            for (int x = 8; x < 256; x += 16)
                EXPECT_TRUE(late.Near(x, y, early.At(x, y), 1)) << "at " << x << "," << y << ", time " << t;
    }
}

// A held slide twelve hours into the show, where a float time is 3.9 ms coarse: the
// objects of both lists and the light's camera still advance by each 1/60 s frame.
TEST_F(SlideListsTest, AHeldSlideStepsItsObjectsAndCameraByEachFrameAfterTwelveHours)
{
    constexpr double kTwelveHours = 43200.0, kFrameStep = 1.0 / 60.0;
    SlideRecipe recipe;
    recipe.hold = 1;
    recipe.objects = {TestObjectRecipe(1, 0xFF00FF00, 0, 0, 8, 8)};
    recipe.secondObjects = {TestObjectRecipe(2, 0xFF00FF00, 0, 0, 8, 8)};
    ASSERT_EQ(Load(WriteDocument({recipe})), S_OK);
    const DSM_Camera& camera = Show().Slides()[0]->GetLight()->camera;
    // Plays one frame and returns the clock each object was stepped to, by id. An object that was
    // not stepped is missing from the map, which the size checks below catch.
    auto clocksAfterFrame = [&](double t) {
        TestObjectLog().clear();
        Frame(t);
        std::map<int, double> clocks;
        for (const TestObjectEvent& e : EventsOf(TestObjectEvent::kUpdate)) clocks[e.id] = e.time;
        return clocks;
    };

    // The large first step to twelve hours only sets the starting point; the checks below look at
    // differences from one frame to the next.
    std::map<int, double> before = clocksAfterFrame(kTwelveHours);
    ASSERT_EQ(before.size(), 2u);
    for (int frame = 1; frame <= 10; ++frame) {
        const double cameraBefore = camera.speed.AccumulatedTime();
        const std::map<int, double> after = clocksAfterFrame(kTwelveHours + frame * kFrameStep);
        ASSERT_EQ(after.size(), 2u);
        // A clock kept as a float could be off by up to about 2 ms here, far beyond the 1e-6
        // allowed, so this holds only while the time stays a double all the way to the object.
        for (const auto& [id, clock] : after)
            EXPECT_NEAR(clock - before.at(id), kFrameStep, 1e-6) << "object " << id << ", frame " << frame;
        // The camera's clock runs at its speed factor, so a frame adds the factor times 1/60 s,
        // not 1/60 s itself.
        EXPECT_NEAR(camera.speed.AccumulatedTime() - cameraBefore, camera.speed.Result() * kFrameStep, 1e-6)
            << "frame " << frame;
        // Each frame is measured against the one before, so a frame that adds nothing fails by
        // itself even if the next one were to catch up.
        before = after;
    }
}

}  // namespace
