// The stored primitives, strings, records and counts, read through the player's
// archive from bytes made by the writing archive or by hand.
#include "archive/ArchiveWriter.h"
#include "stream/Records.h"
#include "stream/ResourceBuffer.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A buffer and its archive over bytes the test keeps alive.
struct Reader {
    // The archive takes the buffer's address, so the buffer is declared first: members are built
    // in declaration order.
    explicit Reader(const std::vector<uint8_t>& bytes) : buffer(bytes.data(), bytes.size()), archive(&buffer) {}
    ResourceBuffer buffer;
    DS_IOF_R<ResourceBuffer> archive;
};

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
std::vector<uint8_t> Written(void (*write)(DS_IOF_Virtual&))
{
    ByteSink sink;
    ArchiveWriter writer(&sink);
    write(writer);
    return sink.Take();
}

// Writes strings on both sides of the borders between the three length forms, checks the stored
// size, then reads them back.
TEST(ArchiveStrings, LengthFormsRoundTrip)
{
    struct Case {
        size_t units;
        size_t headerBytes;  // prefix + length form
    };
    // The three prefix bytes are followed by one length byte up to 254 units. From 255 on that
    // byte is 0xFF and a 16-bit length follows, 3 + 1 + 2 = 6 bytes. From 65535 on the 16-bit
    // field is 0xFFFF as well and a 32-bit length follows, 10 bytes.
    const Case cases[] = {{1, 4}, {254, 4}, {255, 6}, {300, 6}, {65534, 6}, {65535, 10}, {70000, 10}};
    for (const Case& c : cases) {
        ds_string text(c.units, L'x');
        // Different first and last letters make a shifted start or a lost end show up in the
        // comparison. With one unit both writes hit the same place and leave Z.
        text.front() = L'A';
        text.back() = L'Z';
        ByteSink sink;
        WriteWideString(sink, text);
        const std::vector<uint8_t> bytes = sink.Take();
        // A unit takes two bytes, so 300 units make 6 + 600 = 606 bytes.
        ASSERT_EQ(bytes.size(), c.headerBytes + 2 * c.units) << c.units << " units";
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        EXPECT_EQ(bytes[2], 0xFF);

        Reader r(bytes);
        ds_string read;
        EXPECT_TRUE(r.archive.ReadString(read));
        EXPECT_EQ(read, text) << c.units << " units";
        // Reading up to the exact end does not count as exhaustion; that state comes from a read
        // that asks for more than is left.
        EXPECT_FALSE(r.buffer.Exhausted());
        EXPECT_EQ(r.buffer.Remaining(), 0u);
    }
}

TEST(ArchiveStrings, StoredFormsTheReaderAccepts)
{
    struct Case {
        const char* what;
        ByteBuilder bytes;
        const wchar_t* expected;  // destination starts as "keep"
        uint64_t remainingAfter;
    };
    // The bytes are built by hand because the writer picks the shortest form, while the reader
    // must also take a longer one. The string with a zero inside is given its length of 5
    // explicitly, since construction from the bare literal would stop at the zero.
    Case cases[] = {
        {"length 0 leaves the destination", ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(0), L"keep", 0},
        {"prefix bytes are not checked", ByteBuilder().U8(1).U8(2).U8(3).U8(2).Units(L"ab"), L"ab", 0},
        {"16-bit form for a short string", ByteBuilder().U8(0).U8(0).U8(0).U8(0xFF).U16(3).Units(L"abc"), L"abc", 0},
        {"32-bit form for a short string", ByteBuilder().U8(0).U8(0).U8(0).U8(0xFF).U16(0xFFFF).U32(2).Units(L"hi"),
         L"hi", 0},
        {"a zero unit cuts the string, the cursor passes all units",
         ByteBuilder().Str(std::wstring(L"ab\0cd", 5)).U8(7), L"ab", 1},
    };
    for (Case& c : cases) {
        Reader r(c.bytes.bytes);
        // A non-empty start value tells a destination left alone from one that was set to empty.
        ds_string value = L"keep";
        EXPECT_TRUE(r.archive.ReadString(value)) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
        EXPECT_EQ(r.buffer.Remaining(), c.remainingAfter) << c.what;
    }
}

TEST(ArchiveStrings, HostileLengthsExhaustBeforeAllocating)
{
    // The lengths go wrong in different ways. 0x80000000 units of two bytes are 2^32 bytes, which
    // becomes 0 in 32-bit arithmetic and would then seem to fit. 300 units need 600 bytes where
    // the text "short" supplies 10.
    const ByteBuilder cases[] = {
        ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(0xFF).U16(0xFFFF).U32(0xFFFFFFFF).Units(L"abcd"),
        ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(0xFF).U16(0xFFFF).U32(0x80000000).Units(L"abcd"),
        ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(0xFF).U16(300).Units(L"short"),
        ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(3).Units(L"ab"),  // one byte short
        ByteBuilder().U8(0xFF).U8(0xFE),                              // cut inside the prefix
    };
    for (const ByteBuilder& c : cases) {
        Reader r(c.bytes);
        ds_string value = L"keep";
        int32_t after = 42;
        EXPECT_FALSE(r.archive.ReadString(value));
        EXPECT_EQ(value, L"keep");
        EXPECT_TRUE(r.buffer.Exhausted());
        // In the first case eight bytes of text follow the length, enough for an int, so this
        // failure shows that one failed read also ends the reads after it.
        EXPECT_FALSE(r.archive.ReadInt(after));
        EXPECT_EQ(after, 42) << "reads after exhaustion keep their destination";
    }
}

TEST(ArchivePrimitives, RoundTripThroughTheWriter)
{
    // The values carry no type tags, so the reads below must follow exactly this order and these
    // widths.
    const std::vector<uint8_t> bytes = Written([](DS_IOF_Virtual& a) {
        a.WriteInt(-7);
        a.WriteUInt(0xFFFFFFF0u);
        a.WriteLong(-123456);
        a.WriteShort(int16_t(-2));
        a.WriteChar('q');
        a.WriteBool(true);
        a.WriteBool(false);
        a.WriteFloat(1.5f);
        a.WriteInt64(0x0123456789ABCDEFll);
        a.WritePoint(POINT{-3, 9});
    });
    // The sum is 37 bytes. A long is stored in four bytes and a point as two four-byte integers.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 2 + 1 + 1 + 1 + 4 + 8 + 8);
    // Point: x before y.
    EXPECT_EQ(bytes[bytes.size() - 8], 0xFD);
    EXPECT_EQ(bytes[bytes.size() - 4], 9);

    Reader r(bytes);
    int32_t i = 0;
    uint32_t u = 0;
    long l = 0;
    int16_t s = 0;
    char c = 0;
    // The flags start as the opposite of what is expected, so a read that stores nothing fails the
    // checks below.
    bool b1 = false, b2 = true;
    float f = 0;
    int64_t i64 = 0;
    POINT p{};
    // The chain stops at the first failed read, and the values after it then keep their start
    // values.
    EXPECT_TRUE(r.archive.ReadInt(i) && r.archive.ReadUInt(u) && r.archive.ReadLong(l) && r.archive.ReadShort(s) &&
                r.archive.ReadChar(c) && r.archive.ReadBool(b1) && r.archive.ReadBool(b2) &&
                r.archive.ReadFloat(f) && r.archive.ReadInt64(i64) && r.archive.ReadPoint(p));
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 0xFFFFFFF0u);
    EXPECT_EQ(l, -123456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(c, 'q');
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i64, 0x0123456789ABCDEFll);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 9);
    EXPECT_FALSE(r.buffer.Exhausted());
}

// A false result has two meanings for floats: here the value was rejected but the archive goes on,
// whereas a cut value ends it.
TEST(ArchivePrimitives, NonFiniteFloatsAreConsumedButNotStored)
{
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float stored : cases) {
        const std::vector<uint8_t> bytes = ByteBuilder().F32(stored).F32(2.0f).bytes;
        Reader r(bytes);
        float value = 0.25f;
        EXPECT_FALSE(r.archive.ReadFloat(value));
        EXPECT_EQ(value, 0.25f);
        EXPECT_TRUE(r.archive.ReadFloat(value)) << "the cursor moved past the bad float";
        EXPECT_EQ(value, 2.0f);
    }
}

TEST(ArchivePrimitives, ACutValueLeavesItsDestinationAndEndsTheDocument)
{
    // Six bytes: the first int takes four, and the two left over are too few for the second.
    const std::vector<uint8_t> bytes = ByteBuilder().I32(5).U8(1).U8(2).bytes;
    Reader r(bytes);
    int32_t a = 0, b = 99;
    uint8_t tail = 0;
    EXPECT_TRUE(r.archive.ReadInt(a));
    EXPECT_FALSE(r.archive.ReadInt(b));
    EXPECT_EQ(b, 99);
    EXPECT_TRUE(r.archive.Exhausted());
    EXPECT_FALSE(r.buffer.ReadValue(tail)) << "two bytes remained, but an exhausted buffer reads nothing";
}

TEST(ArchiveGuids, StoredAsBracedTextAndReadBack)
{
    const GUID guid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    ByteSink sink;
    ArchiveWriter writer(&sink);
    WriteGuid(writer, guid);
    const std::vector<uint8_t> bytes = sink.Take();
    // The text has 32 hex digits, four hyphens and two braces, 38 units in all. That fits the
    // one-byte length form, so the size is 4 + 76 = 80 bytes.
    ASSERT_EQ(bytes.size(), 4u + 2 * 38);
    // Byte 3 is the length, and byte 4 is the low byte of the first unit.
    EXPECT_EQ(bytes[3], 38);
    EXPECT_EQ(bytes[4], '{');

    Reader r(bytes);
    GUID read = GUID_NULL;
    EXPECT_TRUE(ReadGuid(r.archive, read));
    EXPECT_TRUE(IsEqualGUID(read, guid));
}

TEST(ArchiveGuids, BadTextGivesGuidNullAndACutKeepsTheValue)
{
    const GUID start = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // The first text has the right length and braces but no hex digits, the second has no GUID
    // shape at all, and the third lacks its closing brace.
    const std::wstring bad[] = {L"{not-a-guid-at-all-but-38-characters!}", L"Lumenforge.ProgId",
                                L"{12345678-9ABC-DEF0-0123-456789ABCDEF"};
    for (const std::wstring& text : bad) {
        const std::vector<uint8_t> bytes = ByteBuilder().Str(text).bytes;
        Reader r(bytes);
        GUID guid = start;
        // The result tells whether the string could be read, not whether it was a GUID. Callers
        // notice bad text by the GUID_NULL value.
        EXPECT_TRUE(ReadGuid(r.archive, guid));
        EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
    }
    // The length promises 38 units, 76 bytes, but five units follow. The string read fails, so the
    // destination is not even set to GUID_NULL.
    const std::vector<uint8_t> cut = ByteBuilder().U8(0xFF).U8(0xFE).U8(0xFF).U8(38).Units(L"{1234").bytes;
    Reader r(cut);
    GUID guid = start;
    EXPECT_FALSE(ReadGuid(r.archive, guid));
    EXPECT_TRUE(IsEqualGUID(guid, start));
}

TEST(ArchiveRecords, ResourceRecordRoundTripAndEmptyBytes)
{
    ResourceRecord record(77, L"common_res.dll");
    // The name is set before the data because changing the name of a record drops its bytes.
    record.SetName(L"C:\\pictures\\lake.png");
    const uint8_t payload[] = {1, 2, 3, 4, 5};
    record.SetData(payload, sizeof payload);

    ByteSink sink;
    ArchiveWriter writer(&sink);
    writer.WriteResourceRecord(record);
    // An empty record after the full one also checks that the first read stopped at the right
    // byte.
    writer.WriteDataRecord(DataRecord());
    const std::vector<uint8_t> bytes = sink.Take();
    // id, module path, size, bytes, name; then an empty data record: size 0, no bytes, empty name.
    ASSERT_EQ(bytes.size(), 4u + (4 + 2 * 14) + 4 + 5 + (4 + 2 * 20) + 4 + 4);

    Reader r(bytes);
    ResourceRecord read;
    DataRecord empty;
    EXPECT_TRUE(r.archive.ReadResourceRecord(read));
    EXPECT_TRUE(r.archive.ReadDataRecord(empty));
    EXPECT_EQ(read.ResourceId(), 77u);
    EXPECT_EQ(read.ModulePath(), L"common_res.dll");
    EXPECT_EQ(read.Name(), L"C:\\pictures\\lake.png");
    ASSERT_EQ(read.Size(), 5u);
    EXPECT_EQ(read.Data()[4], 5);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(r.buffer.Remaining(), 0u);
}

TEST(ArchiveRecords, HostileSizeKeepsTheFieldsReadBeforeIt)
{
    // Five data bytes follow the size, so 6 is the smallest size that cannot be met. 0x80000000
    // would be negative if it were taken as a signed number.
    const uint32_t sizes[] = {0xFFFFFFFFu, 0x80000000u, 6};
    for (uint32_t size : sizes) {
        const std::vector<uint8_t> bytes =
            ByteBuilder().U32(9).Str(L"mod.dll").U32(size).U8(1).U8(2).U8(3).U8(4).U8(5).bytes;
        Reader r(bytes);
        ResourceRecord record;
        // The name is stored after the data, so a read that fails at the size never reaches it and
        // the old name stays.
        record.SetName(L"old name");
        EXPECT_FALSE(r.archive.ReadResourceRecord(record));
        EXPECT_TRUE(r.buffer.Exhausted());
        // The id and module path come before the size and are kept, so a failed read leaves a
        // partly updated record, not the previous one.
        EXPECT_EQ(record.ResourceId(), 9u);
        EXPECT_EQ(record.ModulePath(), L"mod.dll");
        EXPECT_EQ(record.Name(), L"old name");
        EXPECT_EQ(record.Size(), 0u);
    }
}

TEST(Records, NameChangesDropTheBytesAndFileNameOf)
{
    DataRecord record;
    record.SetName(L"a\\b.wav");
    const uint8_t payload[] = {9, 9};
    record.SetData(payload, 2);
    record.SetName(L"a\\b.wav");
    EXPECT_EQ(record.Size(), 2u) << "the same name keeps the bytes";
    // The copy is taken while the bytes are still there, so the rename below can show that the two
    // do not share them.
    DataRecord copy = record;
    record.SetName(L"a\\c.wav");
    EXPECT_EQ(record.Size(), 0u);
    EXPECT_EQ(copy.Size(), 2u) << "a copy owns its own bytes";

    // The result is what follows the last backslash. A path without a backslash gives an empty
    // string, not the whole text, and so does one that ends in a backslash.
    EXPECT_EQ(FileNameOf(L"C:\\music\\track.mp3"), L"track.mp3");
    EXPECT_EQ(FileNameOf(L"track.mp3"), L"");
    EXPECT_EQ(FileNameOf(L"dir\\"), L"");
}

TEST(ArchiveCounts, NegativeAndHugeCountsAreBounded)
{
    struct Case {
        int32_t stored;
        uint32_t elementSize;
        int32_t expected;
        bool exhausted;
    };
    // 16 bytes follow the count in every case.
    const Case cases[] = {{-1, 4, 0, false}, {INT32_MIN, 4, 0, false}, {4, 4, 4, false},
                          {5, 4, 0, true},   {INT32_MAX, 12, 0, true}, {0, 4, 0, false}};
    // The element size bounds the count by the bytes left: 4 elements of 4 bytes use exactly 16
    // and pass, while 5 need 20, so the count becomes 0 and the archive is exhausted. A negative
    // count also reads as 0 but leaves the archive usable.
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = ByteBuilder().I32(c.stored).Bytes(std::vector<uint8_t>(16)).bytes;
        Reader r(bytes);
        EXPECT_EQ(r.archive.ReadCount(c.elementSize), c.expected) << c.stored;
        EXPECT_EQ(r.archive.Exhausted(), c.exhausted) << c.stored;
    }
}

TEST(ArchiveCounts, UInt32VectorFitsOrExhausts)
{
    // The old element must be gone after the read, which shows that the vector is replaced and not
    // extended.
    std::vector<uint32_t> values = {7};
    const std::vector<uint8_t> good = ByteBuilder().U32(3).U32(10).U32(20).U32(30).bytes;
    ResourceBuffer buffer(good.data(), good.size());
    EXPECT_TRUE(buffer.ReadUInt32Vector(values));
    EXPECT_EQ(values, (std::vector<uint32_t>{10, 20, 30}));

    // Twelve bytes follow the count, so 4 values of four bytes are one too many. 0x40000000 values
    // need 2^32 bytes, which would become 0 in 32-bit arithmetic.
    const uint32_t hostile[] = {4, 0x40000000u, 0xFFFFFFFFu};
    for (uint32_t count : hostile) {
        const std::vector<uint8_t> bytes = ByteBuilder().U32(count).U32(10).U32(20).U32(30).bytes;
        ResourceBuffer cut(bytes.data(), bytes.size());
        std::vector<uint32_t> kept = {7};
        EXPECT_FALSE(cut.ReadUInt32Vector(kept)) << count;
        EXPECT_EQ(kept, (std::vector<uint32_t>{7}));
        EXPECT_TRUE(cut.Exhausted());
    }
}

TEST(ResourceBufferState, NoBlockReadsNothing)
{
    // A default-built buffer has no bytes behind it, so a read must fail and leave its destination
    // alone.
    ResourceBuffer buffer;
    int32_t value = 3;
    EXPECT_FALSE(buffer.HasData());
    EXPECT_FALSE(buffer.ReadValue(value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(buffer.AttachResource(nullptr, 107)) << "test programs embed no scene document";
}

}  // namespace
