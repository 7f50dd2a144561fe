// The document and run-time bases of scene objects: the stored base part in its three
// versions, deep copies, and ownership of the clone.
#include "archive/ArchiveWriter.h"
#include "document/RefPtr.h"
#include "document/SceneObject.h"
#include "render/View2D.h"
#include "stream/ResourceBuffer.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace {

// Number of Plain objects alive. Tests that use it compare with an earlier value, since their own
// local documents count too.
int g_liveDocuments = 0;

class Plain final : public DS_ABObj_Constructor {
public:
    Plain() { ++g_liveDocuments; }
    // Clones are made through this constructor, so it has to count as well; otherwise their
    // destructors would lower the number without a matching rise.
    Plain(const Plain& other) : DS_ABObj_Constructor(other) { ++g_liveDocuments; }
    ~Plain() override { --g_liveDocuments; }
    DS_ABObj* CreateObject() override;
};

class PlainObject final : public DS_ABObj {
public:
    using DS_ABObj::DS_ABObj;
    void Render(DS_2D_Light*) override {}
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double) override {}
};

// Defined down here because it needs PlainObject complete. The run-time object gets its own copy
// of the document through the unique_ptr, and the caller takes over the returned object.
DS_ABObj* Plain::CreateObject() { return new PlainObject(std::make_unique<Plain>(*this)); }

// Reads into a fresh Plain, so whatever the stored version leaves out still shows its default in
// the result.
Plain ReadBasePart(const std::vector<uint8_t>& bytes)
{
    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    Plain object;
    object.ReadFields(archive);
    return object;
}

TEST(SceneObjectBase, StoredVersionsOfTheBasePart)
{
    // Version 1: the name alone; depth 100 and an always-visible time line remain.
    const Plain v1 = ReadBasePart(ByteBuilder().Str(L"DS_ABObj_Constructor").I32(1).Str(L"Smoke").bytes);
    EXPECT_EQ(v1.name, L"Smoke");
    EXPECT_EQ(v1.depth.value, 100u);
    EXPECT_EQ(v1.TimeLine().mode.value, 0);

    // Version 2: the time line follows the name, no depth.
    ByteBuilder timeLine;
    // The time line starts with its own name and version 1, followed by mode 1 and coupling 0. Six
    // durations of 30 hundredths and a window count of 0 complete it.
    timeLine.Str(L"DS_TimeLineControl").I32(1).I32(1).I32(0);
    for (int i = 0; i < 6; ++i) timeLine.U32(30);
    timeLine.I32(0);
    const Plain v2 = ReadBasePart(ByteBuilder().Str(L"x").I32(2).Str(L"Fog").Bytes(timeLine.bytes).bytes);
    EXPECT_EQ(v2.depth.value, 100u);
    EXPECT_EQ(v2.TimeLine().mode.value, 1);
    // Durations are stored in hundredths of a second, so 30 reads as 0.3.
    EXPECT_FLOAT_EQ(v2.TimeLine().fadeIn.Result(), 0.3f);

    // Version 3 (and a stored -1, read as the newest): depth before the time line.
    for (int32_t version : {3, -1}) {
        const Plain v3 =
            ReadBasePart(ByteBuilder().Str(L"x").I32(version).Str(L"Rain").U32(250).Bytes(timeLine.bytes).bytes);
        EXPECT_EQ(v3.depth.value, 250u);
        EXPECT_EQ(v3.TimeLine().mode.value, 1);
    }

    // A stored depth of 0 would make the parallax factor infinite: the default stays.
    const Plain zero = ReadBasePart(ByteBuilder().Str(L"x").I32(3).Str(L"").U32(0).Bytes(timeLine.bytes).bytes);
    EXPECT_EQ(zero.depth.value, 100u);
}

TEST(SceneObjectBase, WrittenBasePartReadsBackByteForByte)
{
    Plain source;
    source.name = L"Sparkles";
    source.depth.value = 40;
    source.TimeLine().mode.value = 2;
    source.TimeLine().AddWindow({1, 5, 2, 4});
    ByteSink sink;
    ArchiveWriter writer(&sink);
    source.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();

    const Plain read = ReadBasePart(bytes);
    ByteSink again;
    ArchiveWriter rewriter(&again);
    read.Write(rewriter);
    // The comparison of bytes is what covers the mode and the window {1, 5, 2, 4}, as the checks
    // after it look only at the name and the depth.
    EXPECT_EQ(again.Bytes(), bytes);
    EXPECT_EQ(read.name, L"Sparkles");
    EXPECT_EQ(read.depth.value, 40u);
}

TEST(SceneObjectBase, CopiesOwnTheirTimeLineAndRunTimeObjectsOwnTheirClone)
{
    Plain source;
    source.placementFlag = false;
    source.TimeLine().fadeIn.SetValue(10, nullptr);
    Plain copy(source);
    // Changed after the copy was made: if both shared one time line, the source would now give 0.9
    // instead of 0.1.
    copy.TimeLine().fadeIn.SetValue(90, nullptr);
    EXPECT_FLOAT_EQ(source.TimeLine().fadeIn.Result(), 0.1f);
    EXPECT_FLOAT_EQ(copy.TimeLine().fadeIn.Result(), 0.9f);
    EXPECT_FALSE(copy.placementFlag);
    EXPECT_NE(&copy.TimeLine(), &source.TimeLine());

    // Both source and copy are alive here, so the counts below are measured from this number and
    // not from 0.
    const int before = g_liveDocuments;
    {
        RefPtr<DS_ABObj> object(source.CreateObject());
        // Creating the object adds exactly one document, its private clone of source.
        EXPECT_EQ(g_liveDocuments, before + 1);
        EXPECT_EQ(object->GetKind(), 3);
        EXPECT_EQ(object->QueryConstructor(), nullptr);
        EXPECT_TRUE(object->Enabled());
        RefPtr<DS_ABObj> shared = object;
        // Only one of two handles lets go, so the clone must stay. The second handle, shared, ends
        // with the block and takes the object and its clone with it.
        object.Release();
        EXPECT_EQ(g_liveDocuments, before + 1);
    }
    EXPECT_EQ(g_liveDocuments, before) << "the last handle deletes the object and its clone";
}

TEST(SceneObjectBase, ScreenRegionIsTheWholeCurrentView)
{
    Plain document;
    std::vector<ScreenRegion> regions;
    EXPECT_FALSE(document.AddScreenRegions(regions, nullptr)) << "no view, nothing to describe";
    EXPECT_TRUE(regions.empty());

    View2D view;
    // The 800 by 600 pair differs from the 640 by 480 ones on purpose: the region checked below
    // must report 800 by 600, so a mix-up of the sizes would show.
    view.Setup(640, 480, 800, 600, 640, 480, kPlacementFit, true);
    RefPtr<DS_ABObj> object(document.CreateObject());
    // Kept in a local because AddScreenRegions takes the view by pointer, where null means that
    // there is no view.
    const ScreenRegion wholeView = view.WholeView();
    EXPECT_TRUE(object->AddScreenRegions(regions, &wholeView));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].width, 800.0f);
    EXPECT_EQ(regions[0].height, 600.0f);
    EXPECT_EQ(regions[0].x, 0.0f);
}

}  // namespace
