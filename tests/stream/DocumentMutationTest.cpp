// A valid stream of strings, records, GUIDs and nested object lists, mutated and
// truncated thousands of times: every variant must read without a crash, and a
// plain truncation must never be taken for an unreadable document.
#include "archive/ArchiveWriter.h"
#include "document/TestItems.h"
#include "stream/ResourceBuffer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a chain of bundles by recursion, innermost at depth 0. The depth varies the contents so
// that levels differ: at depth 3 the record has id 45 and a payload of 64 + 39 = 103 bytes, each
// of value 3.
std::unique_ptr<TestBundle> MakeBundle(int depth)
{
    auto bundle = std::make_unique<TestBundle>();
    bundle->record = ResourceRecord(42 + depth, L"common_res.dll");
    const std::vector<uint8_t> payload(64 + depth * 13, static_cast<uint8_t>(depth));
    bundle->record.SetName(L"C:\\scene\\file" + std::to_wstring(depth) + L".png");
    bundle->record.SetData(payload.data(), static_cast<uint32_t>(payload.size()));
    // A new GUID on every call, so two streams from ValidStream differ in their bytes. Tests that
    // compare variants therefore build one stream and cut or edit copies of it.
    CoCreateGuid(&bundle->key);
    for (int i = 0; i < 3; ++i) {
        auto label = std::make_unique<TestLabel>();
        // Lengths 0, 120 and 240, so an empty string is covered too.
        label->text = std::wstring(i * 120, L'a' + i);  // short and 16-bit length forms
        label->value = i;
        bundle->children.push_back(std::move(label));
    }
    if (depth > 0) bundle->children.push_back(MakeBundle(depth - 1));
    return bundle;
}

// The order here must match ReadStream: header string, root object by name, then the tail, whose
// leading 4 counts the four values after it.
std::vector<uint8_t> ValidStream()
{
    ByteSink sink;
    ArchiveWriter writer(&sink);
    writer.WriteString(L"JQX v 4.0.0");
    MakeBundle(3)->Write(writer);
    writer.WriteUInt(4);
    for (uint32_t v : {10u, 20u, 30u, 40u}) writer.WriteUInt(v);
    return sink.Take();
}

struct ReadResult {
    bool refused = false;
    bool exhausted = false;
    size_t objects = 0;
};

size_t CountObjects(const TestItem& item)
{
    size_t n = 1;
    if (auto* bundle = dynamic_cast<const TestBundle*>(&item))
        for (const auto& child : bundle->children) {
            // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
            // function that returns a value. A null child is reported and skipped, and counting
            // goes on.
            EXPECT_NE(child, nullptr);
            if (child) n += CountObjects(*child);
        }
    return n;
}

// The tail is read from the buffer itself, not through the archive, so it starts wherever the
// archive stopped. Both flags are taken after that last read, and a missing root counts as 0
// objects.
ReadResult ReadStream(const std::vector<uint8_t>& bytes)
{
    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    ds_string header;
    archive.ReadString(header);
    std::unique_ptr<TestItem> root = ReadByName(GetTestReaders(), archive);
    std::vector<uint32_t> tail;
    buffer.ReadUInt32Vector(tail);
    return {archive.Refused(), archive.Exhausted(), root ? CountObjects(*root) : 0};
}

TEST(DocumentMutation, TheValidStreamReadsWhole)
{
    const ReadResult result = ReadStream(ValidStream());
    EXPECT_FALSE(result.refused);
    // Exhausted must stay false even though the tail ends the stream: it marks a read that wanted
    // more bytes than there were.
    EXPECT_FALSE(result.exhausted);
    EXPECT_EQ(result.objects, 16u);  // four nested bundles, each with three labels
}

TEST(DocumentMutation, EveryTruncationReadsAPrefixAndIsNeverRefused)
{
    const std::vector<uint8_t> valid = ValidStream();
    size_t previous = 0;
    // Both ends are included: length 0 reads an empty stream, and the full length must give all
    // the objects again.
    for (size_t length = 0; length <= valid.size(); ++length) {
        const std::vector<uint8_t> cut(valid.begin(), valid.begin() + length);
        const ReadResult result = ReadStream(cut);
        ASSERT_FALSE(result.refused) << "cut at " << length;
        ASSERT_GE(result.objects, previous) << "a longer prefix never yields fewer objects (cut at " << length << ")";
        previous = result.objects;
    }
    EXPECT_EQ(previous, 16u);
}

TEST(DocumentMutation, RandomMutationsNeverCrash)
{
    const std::vector<uint8_t> valid = ValidStream();
    // The fixed seed repeats the same edit positions and kinds in every run.
    std::mt19937 rng(20261212);
    size_t refused = 0, read = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bytes = valid;
        const int edits = 1 + static_cast<int>(rng() % 6);
        // A truncation at position 0 empties the stream, and the next edit would then compute
        // rng() % 0.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 5) {
            case 0: bytes[at] = static_cast<uint8_t>(rng()); break;                 // random byte
            case 1: bytes[at] = 0xFF; break;                                        // length escapes
            case 2: bytes[at] ^= 0x80; break;                                       // sign flips
            case 3: bytes.insert(bytes.begin() + at, 4, 0xFF); break;               // a huge value
            case 4: bytes.resize(at); break;                                        // truncation
            }
        }
        const ReadResult result = ReadStream(bytes);
        if (result.refused) {
            ++refused;
            EXPECT_TRUE(result.exhausted) << "a refusal ends reading";
        }
        read += result.objects;
    }
    // Both outcomes occur, so the loop exercises the refusal and the partial reads.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(read, 0u);
}

}  // namespace
