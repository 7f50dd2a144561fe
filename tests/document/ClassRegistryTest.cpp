// Reading objects by class name: exact lookups, unknown names and cut documents.
#include "archive/ArchiveWriter.h"
#include "document/TestItems.h"
#include "stream/ResourceBuffer.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassRegistry, StaticRegistrationSurvivesLinking)
{
    // The test registers nothing itself, so both entries must be there already. The exact size
    // means that registering a further test class requires a change here.
    ReaderRegistry<TestItem>& registry = GetTestReaders();
    EXPECT_EQ(registry.count(L"TestLabel"), 1u);
    EXPECT_EQ(registry.count(L"TestBundle"), 1u);
    EXPECT_EQ(registry.size(), 2u);
}

TEST(ClassRegistry, RegistriesAreDistinctAndCreatedOnFirstUse)
{
    // The registries may have different types, so their addresses are compared as void pointers.
    EXPECT_NE(static_cast<void*>(&GetLightReaders()), static_cast<void*>(&GetSlideReaders()));
    EXPECT_NE(static_cast<void*>(&GetSlideReaders()), static_cast<void*>(&GetObjectReaders()));
    // Repeated calls return the same object; otherwise a reader registered through one call would
    // be unknown to the next.
    EXPECT_EQ(&GetLightReaders(), &GetLightReaders());
}

TEST(ClassRegistry, ReadsTheObjectWithItsStoredVersion)
{
    TestLabel label;
    label.text = L"Smoke";
    label.value = 7;
    // 2.5 has an exact float form, so the comparison after reading can be exact.
    label.weight = 2.5f;
    ByteSink sink;
    ArchiveWriter writer(&sink);
    label.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();

    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    std::unique_ptr<TestItem> read = ReadByName(GetTestReaders(), archive);
    ASSERT_TRUE(read);
    auto* readLabel = dynamic_cast<TestLabel*>(read.get());
    ASSERT_NE(readLabel, nullptr);
    EXPECT_EQ(readLabel->version, 2);
    EXPECT_EQ(readLabel->text, L"Smoke");
    EXPECT_EQ(readLabel->value, 7u);
    EXPECT_EQ(readLabel->weight, 2.5f);
    EXPECT_FALSE(archive.Refused());
}

TEST(ClassRegistry, UnknownNamesWhileDataRemainsRefuseTheDocument)
{
    // Near misses in case and by a trailing space, an empty name, and a name that is not among the
    // two test readers. Lookup neither folds case nor trims.
    const wchar_t* names[] = {L"testlabel", L"TestLabel ", L"", L"DS_2D_Light"};
    for (const wchar_t* name : names) {
        // The bytes behind the name matter: with data remaining, the unknown name counts as a bad
        // document and not as the end of a list.
        const std::vector<uint8_t> bytes = ByteBuilder().Str(name).I32(1).Str(L"body").U32(3).bytes;
        ResourceBuffer buffer(bytes.data(), bytes.size());
        DS_IOF_R<ResourceBuffer> archive(&buffer);
        EXPECT_EQ(ReadByName(GetTestReaders(), archive), nullptr) << "'" << testing::PrintToString(name) << "'";
        EXPECT_TRUE(archive.Refused());
        ds_string after = L"kept";
        // A failed read leaves its target alone, so callers keep the value they had before.
        EXPECT_FALSE(archive.ReadString(after)) << "nothing is read after a refusal";
        EXPECT_EQ(after, L"kept");
    }
}

TEST(ClassRegistry, ACutHeaderEndsTheListWithoutRefusing)
{
    // The name takes 4 + 18 bytes and the version 4, so the loop tries 26 lengths from 0 to 25.
    // From 22 on the name is complete and known, yet without a whole version no object is made.
    const std::vector<uint8_t> full = ByteBuilder().Str(L"TestLabel").I32(1).bytes;
    for (size_t cut = 0; cut < full.size(); ++cut) {
        ResourceBuffer buffer(full.data(), cut);
        DS_IOF_R<ResourceBuffer> archive(&buffer);
        EXPECT_EQ(ReadByName(GetTestReaders(), archive), nullptr) << cut;
        EXPECT_FALSE(archive.Refused()) << cut;
    }
}

TEST(ClassRegistry, ATruncatedListKeepsTheObjectsReadSoFar)
{
    TestBundle bundle;
    for (uint32_t i = 0; i < 3; ++i) {
        auto label = std::make_unique<TestLabel>();
        // The index serves as the value, so the check below can tell that the surviving children
        // are the first ones and in order.
        label->value = i;
        bundle.children.push_back(std::move(label));
    }
    ByteSink sink;
    ArchiveWriter writer(&sink);
    bundle.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();
    // Each label: name (4 + 18) + version 4 + text (4 + 14) + value 4 + weight 4 = 52 bytes.
    const size_t labelBytes = 52;
    // Measured back from the end, because the labels are the last thing the bundle writes. The
    // size of the bundle's own header need not be known.
    const size_t firstLabel = bytes.size() - 3 * labelBytes;

    struct Case {
        size_t length;
        size_t children;
    };
    // One byte less cuts the weight of the third label, and that label is dropped whole. Ten bytes
    // into the second label the cut falls within its name, which leaves one. At `firstLabel` the
    // bundle itself is still read, with no children.
    const Case cases[] = {{bytes.size(), 3}, {bytes.size() - 1, 2}, {firstLabel + 2 * labelBytes, 2},
                          {firstLabel + labelBytes + 10, 1}, {firstLabel, 0}};
    for (const Case& c : cases) {
        ResourceBuffer buffer(bytes.data(), c.length);
        DS_IOF_R<ResourceBuffer> archive(&buffer);
        std::unique_ptr<TestItem> read = ReadByName(GetTestReaders(), archive);
        ASSERT_TRUE(read) << c.length;
        auto* readBundle = static_cast<TestBundle*>(read.get());
        EXPECT_EQ(readBundle->children.size(), c.children) << c.length;
        for (size_t i = 0; i < readBundle->children.size(); ++i)
            EXPECT_EQ(static_cast<TestLabel*>(readBundle->children[i].get())->value, i);
        EXPECT_FALSE(archive.Refused());
    }
}

}  // namespace
