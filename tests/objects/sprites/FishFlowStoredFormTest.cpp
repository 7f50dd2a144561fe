// Stored forms of fish, birds, ghosts, flows and rain: what each writer produces byte
// for byte, what the reader registered under its name reads back, and what older
// versions hold.
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/FlowSprites.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ReadObject appends this value after the form. A reader that stops early or runs past its form
// makes the next integer come out different, or leaves none to read.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// The shared part of each expected form comes from WritePart itself. The byte comparisons
// therefore pin the fields in front of that part and its place at the end, while a change inside
// WritePart alters both sides alike and goes unnoticed here.
std::vector<uint8_t> PartBytes(const DS_BaseSpriteProp& controller)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { controller.WritePart(w); });
}

std::vector<uint8_t> Written(const DS_IOF_Item& item)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { item.Write(w); });
}

// A controller with values no default holds, in the part every class shares.
template <class T>
void SetPart(T& c)
{
    c.leftFraction = 0.25f;
    // leftFraction is assigned directly, so the pixel rectangle has to be brought up to date by
    // hand.
    c.UpdatePixelRect();
    c.spriteCount.value = 7;
    c.spriteSize.value = 24;
    // This one goes through the setter, unlike the plain value assignments around it, so its
    // derived result follows at once.
    c.transparency.SetValue(30, nullptr);
    c.colour.value = 0x00336699;
    c.alphaPulseSpeed = 0.25f;
    c.scaleMax = 1.5f;
    c.firstImage.SetKey({L"C:\\sprites\\fish.png", 21});
    c.TimeLine().mode.value = 1;
}

// Appends to whatever b already holds and returns it. Bird and ghost forms are a complete fish
// form, name and version included, behind a header of their own, so callers put that header into b
// first.
ByteBuilder& FishForm(ByteBuilder& b, float x, float y, const DS_BaseSpriteProp& part)
{
    return b.Str(L"DS_FishConstructor").I32(1).F32(x).F32(y).Bytes(PartBytes(part));
}

// The edge forms the flow sample holds: four different sides.
struct EdgeValues {
    int32_t mode;
    // The fields stand in the order FlowFields writes them, with the fade-out before the fade-in.
    uint32_t fadeOut, fadeIn, minWait, maxWait;
};
// A row's index is the side's index in edges. The assertions below find the bottom in the second
// row, the left in the third and the right in the fourth, and since no two rows are alike, swapped
// sides would show.
const EdgeValues kEdges[4] = {{0, 100, 200, 0, 500}, {1, 1, 2, 3, 4}, {2, 0, 0, 500, 1500}, {7, 9, 8, 7, 6}};

// Takes the base class by reference so that a rain can be filled too. The fields are assigned
// directly, which leaves their computed results behind: the amplitude holds 10 while its result
// stays 0 until the flow is cloned.
void SetFlow(DS_FlowConstructor& f)
{
    SetPart(f);
    f.direction.value = 45;
    f.wobbleAmplitude.value = 10;
    f.wobbleRate.value = 4;
    f.flowSpeed = 120.0f;
    f.orientation.value = 3;
    for (int i = 0; i < 4; ++i) {
        f.edges[i].mode.value = kEdges[i].mode;
        f.edges[i].fadeOutTime.value = kEdges[i].fadeOut;
        f.edges[i].fadeInTime.value = kEdges[i].fadeIn;
        f.edges[i].minWait.value = kEdges[i].minWait;
        f.edges[i].maxWait.value = kEdges[i].maxWait;
    }
}

// Writes the flow's own fields as the given version laid them out. Orientation exists from version
// 2 and the four edge forms from version 4, so versions 2 and 3 have the same layout and differ
// only in how the reader takes the orientation. The caller appends the shared part.
ByteBuilder& FlowFields(ByteBuilder& b, uint32_t version, uint32_t direction, int32_t orientation)
{
    b.U32(direction).U32(10).U32(4).F32(120.0f);
    if (version > 1) b.I32(orientation);
    if (version > 3)
        for (const EdgeValues& e : kEdges)
            b.Str(L"DS_BoundControl").I32(1).I32(e.mode).U32(e.fadeOut).U32(e.fadeIn).U32(e.minWait).U32(e.maxWait);
    return b;
}

// Reads one object by its stored name, and answers whether the sentinel comes next.
std::unique_ptr<DS_ABObj_Constructor> ReadObject(std::vector<uint8_t> bytes, bool& wholeFormRead)
{
    ByteBuilder b;
    b.Bytes(bytes).I32(kSentinel);
    StoredReader reader(b.bytes);
    // The reader is chosen by the class name at the front of the bytes. The result is passed on
    // unchecked, so callers test it before use.
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    int32_t next = 0;
    // ReadInt is tested first, so an archive that ends too early gives false instead of comparing
    // a value that was not read.
    wholeFormRead = reader.archive.ReadInt(next) && next == kSentinel;
    return object;
}

TEST(FishFlowStoredForm, EachClassWritesItsFormAndItsRegisteredReaderReadsItBack)
{
    // The picture size is set before SetPart runs, because SetPart updates a pixel rectangle.
    PictureSizeScope picture(200, 100);
    DS_FishConstructor fish;
    SetPart(fish);
    fish.maxSpeedX = 70.0f;
    fish.maxSpeedY = 40.0f;
    DS_BirdConstructor bird;
    SetPart(bird);
    bird.maxSpeedX = 90.0f;
    DS_GhostConstructor ghost;
    SetPart(ghost);
    DS_FlowConstructor flow;
    SetFlow(flow);
    DS_RainConstructor rain;
    SetFlow(rain);

    ByteBuilder fishBytes, birdBytes, ghostBytes, flowBytes, rainBytes;
    FishForm(fishBytes, 70.0f, 40.0f, fish);
    // Only maxSpeedX was set on the bird, so the 50 is the vertical default. The ghost below keeps
    // both of its speeds at 50.
    FishForm(birdBytes.Str(L"DS_BirdConstructor").I32(1), 90.0f, 50.0f, bird);
    FishForm(ghostBytes.Str(L"DS_GhostConstructor").I32(2), 50.0f, 50.0f, ghost);
    FlowFields(flowBytes.Str(L"DS_FlowConstructor").I32(4), 4, 45, 3).Bytes(PartBytes(flow));
    // A rain adds nothing but its name and version to a complete flow form. The 45 and 3 come from
    // SetFlow and replace the rain's own 270 and 1.
    FlowFields(rainBytes.Str(L"DS_RainConstructor").I32(1).Str(L"DS_FlowConstructor").I32(4), 4, 45, 3)
        .Bytes(PartBytes(rain));
    struct Case {
        const char* what;
        const DS_ABObj_Constructor& written;
        std::vector<uint8_t> expected;
        std::function<bool(const DS_ABObj_Constructor*)> isClass;
    };
    const auto exactly = [](const std::type_info& type) {
        // Compares the exact dynamic type, since a dynamic_cast to fish would also accept a bird.
        // The null test comes first because typeid on a dereferenced null pointer throws. Holding
        // type by reference works because type_info objects last until the program ends.
        return [&type](const DS_ABObj_Constructor* o) { return o && typeid(*o) == type; };
    };
    const Case cases[] = {
        {"fish", fish, fishBytes.bytes, exactly(typeid(DS_FishConstructor))},
        {"bird", bird, birdBytes.bytes, exactly(typeid(DS_BirdConstructor))},
        {"ghost", ghost, ghostBytes.bytes, exactly(typeid(DS_GhostConstructor))},
        {"flow", flow, flowBytes.bytes, exactly(typeid(DS_FlowConstructor))},
        {"rain", rain, rainBytes.bytes, exactly(typeid(DS_RainConstructor))},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Written(c.written);
        EXPECT_EQ(bytes, c.expected) << c.what;
        bool whole = false;
        const auto read = ReadObject(bytes, whole);
        // Has to be an ASSERT, as the lines below dereference the object.
        ASSERT_TRUE(c.isClass(read.get())) << c.what << ": read by its registered name";
        EXPECT_TRUE(whole) << c.what << ": exactly the whole form";
        // Writing the object again compares every stored field at once, without naming them one by
        // one.
        EXPECT_EQ(Written(*read), bytes) << c.what << ": read back, written alike";
        EXPECT_EQ(read->TimeLine().mode.value, 1) << c.what;
    }

    bool whole = false;
    const auto readFlow = ReadObject(flowBytes.bytes, whole);
    const auto& f = dynamic_cast<const DS_FlowConstructor&>(*readFlow);
    EXPECT_EQ(f.edges[DS_BoundControl::kLeft].maxWait.value, 1500u) << "the third edge form is the left side's";
    EXPECT_EQ(f.edges[DS_BoundControl::kRight].mode.value, 7);
    EXPECT_EQ(f.wobbleAmplitude.value, 10u);
    EXPECT_EQ(f.wobbleAmplitude.Result(), 0.0f) << "read directly: the result follows when cloned";
    // Cloning recomputes the result from the stored value, here 10 to 30. The clone is a temporary
    // that lives until this statement ends.
    EXPECT_EQ(dynamic_cast<const DS_FlowConstructor&>(*f.Clone()).wobbleAmplitude.Result(), 30.0f);
}

TEST(FishFlowStoredForm, AnOldGhostConvertsItsTimeLineThroughTheSetters)
{
    PictureSizeScope picture(200, 100);
    DS_GhostConstructor stored;  // its time line: always visible
    ByteBuilder v1, v2;
    // The two ghost forms differ in nothing but the version number, so any difference between the
    // time lines read back comes from the version alone.
    FishForm(v1.Str(L"DS_GhostConstructor").I32(1), 50.0f, 50.0f, stored);
    FishForm(v2.Str(L"DS_GhostConstructor").I32(2), 50.0f, 50.0f, stored);
    bool whole = false;
    const auto old = ReadObject(v1.bytes, whole);
    ASSERT_TRUE(whole);
    const DS_TimeLineControl& converted = old->TimeLine();
    EXPECT_EQ(converted.mode.value, 1) << "a cycle";
    EXPECT_EQ(converted.invisibleRange.maximum.value, 0u);
    EXPECT_EQ(converted.visibleRange.maximum.value, 0u);
    EXPECT_EQ(converted.fadeIn.value, 150u);
    // The stored integer counts hundredths of a second, so 150 gives 1.5. Had the conversion
    // assigned the value directly, the result would not have followed.
    EXPECT_FLOAT_EQ(converted.fadeIn.Result(), 1.5f) << "through the setter";
    EXPECT_FLOAT_EQ(converted.fadeOut.Result(), 1.5f);
    EXPECT_EQ(ReadObject(v2.bytes, whole)->TimeLine().mode.value, 0) << "version 2 keeps its stored time line";

    ByteBuilder negative;  // a stored -1 reads as the newest version
    // A signed comparison of the version with 2 would take -1 for an old form and convert it,
    // giving mode 1. The mode staying 0 shows that this does not happen.
    FishForm(negative.Str(L"DS_GhostConstructor").I32(-1), 50.0f, 50.0f, stored);
    EXPECT_EQ(ReadObject(negative.bytes, whole)->TimeLine().mode.value, 0);
}

TEST(FishFlowStoredForm, OlderFlowsHoldFewerFieldsAndKeepTheRestAsTheClassSetsIt)
{
    PictureSizeScope picture(200, 100);
    // One default flow supplies the shared part for all the cases, those with a rain header
    // included.
    const DS_FlowConstructor part;
    struct Case {
        const wchar_t* owner;  // a rain's header before the flow form, or none
        uint32_t version;
        // Not written for version 1, where the expected orientation is what the constructor left
        // behind.
        int32_t storedOrientation;
        int expectedOrientation;
        bool edges;
        const char* what;
    };
    // The same stored 5 becomes 1 in version 2, where any non-zero value counts as a flag, and
    // stays 5 in version 3. Both rain rows start from the constructor's orientation of 1: version
    // 1 leaves it, and version 2 overwrites it with the stored 0.
    const Case cases[] = {
        {nullptr, 1, 0, 0, false, "v1: no orientation, the flow's 0"},
        {nullptr, 2, 5, 1, false, "v2: non-zero means along the flow"},
        {nullptr, 2, 0, 0, false, "v2: zero stays upright"},
        {nullptr, 3, 5, 5, false, "v3: as stored; default edges"},
        {nullptr, 4, 5, 5, true, "v4: the edges"},
        {L"DS_RainConstructor", 1, 0, 1, false, "a v1 flow in a rain keeps the rain's orientation 1"},
        {L"DS_RainConstructor", 2, 0, 0, false, "a rain over a v2 flow: stored 0 through the setter"},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        if (c.owner) b.Str(c.owner).I32(1);
        b.Str(L"DS_FlowConstructor").I32(static_cast<int32_t>(c.version));
        // The direction 90 differs from the rain's own 270, so finding it again shows that it was
        // read.
        FlowFields(b, c.version, 90, c.storedOrientation).Bytes(PartBytes(part));
        bool whole = false;
        const auto read = ReadObject(b.bytes, whole);
        ASSERT_TRUE(read) << c.what;
        EXPECT_TRUE(whole) << c.what;
        const auto& flow = dynamic_cast<const DS_FlowConstructor&>(*read);
        EXPECT_EQ(flow.orientation.value, c.expectedOrientation) << c.what;
        EXPECT_EQ(flow.direction.value, 90u) << c.what;
        EXPECT_EQ(flow.flowSpeed, 120.0f) << c.what;
        // The second row of kEdges has mode 1 and the third a maxWait of 1500. Without edge forms
        // both fields keep their default of 0.
        EXPECT_EQ(flow.edges[DS_BoundControl::kBottom].mode.value, c.edges ? 1 : 0) << c.what;
        EXPECT_EQ(flow.edges[DS_BoundControl::kLeft].maxWait.value, c.edges ? 1500u : 0u) << c.what;
    }
}

}  // namespace
