// Stored forms of the 3D objects: what each writer produces byte for byte, what the
// registered reader takes back (and where it stops), and what an older butterfly
// leaves as it was.
#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"

#include "document/ClassRegistry.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Placed straight after a stored form. A reader that takes too few or too many bytes does not find
// this value next.
constexpr int32_t kSentinel = 0x5A5A5A5A;
const FileLinkKey kTexture{L"C:\\objects\\wing.png", 21}, kMesh{L"common_res.dll", 69};

// The "DS_ViewObjCtrl" part (with its base part) as `object` writes it.
std::vector<uint8_t> ViewPart(const DS_ViewObjCtrl& object)
{
    // The qualified call bypasses virtual dispatch, so the bytes are those of this part and not of
    // the derived class's whole form.
    return WrittenBytes([&](DS_IOF_Virtual& w) { object.DS_ViewObjCtrl::WriteFields(w); });
}

std::vector<uint8_t> ConstructorPart(const DS_ABObj_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { object.DS_ABObj_Constructor::WriteFields(w); });
}

ByteBuilder& ObjectPart(ByteBuilder& b, const DS_3D_Obj_Ctrl& object)
{
    // The literals 7 and 123 and the two links must match what SetObjectPart stores. The view part
    // is taken from its own writer, so this builder fixes its place at the end of the form, not
    // its layout.
    b.Str(L"DS_3D_Obj_Ctrl").I32(1).U32(7).U32(123);
    b.Str(kTexture.path).I64(kTexture.stamp).Str(kMesh.path).I64(kMesh.stamp);
    return b.Bytes(ViewPart(object));
}

void SetObjectPart(DS_3D_Obj_Ctrl& object)
{
    object.instanceCount.value = 7;
    object.size.value = 123;
    object.texture.SetKey(kTexture);
    object.mesh.SetKey(kMesh);
    // These last three have no literal in ObjectPart.
    object.leftFraction = 0.25f;
    object.speed.value = 80;
    object.name = L"flock";
}

// Reads `bytes` followed by the sentinel through the object registry; the object and
// whether the sentinel comes next.
std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes, bool& sentinelNext)
{
    ByteBuilder b;
    b.Bytes(bytes).I32(kSentinel);
    StoredReader reader(b.bytes);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    int32_t next = 0;
    // The && matters: if the archive has run out, ReadInt fails and the flag is false whatever
    // next holds.
    sentinelNext = reader.archive.ReadInt(next) && next == kSentinel;
    return object;
}

// Each row pairs an object with the bytes its writer should give, built separately by hand where
// the fields are the class's own.
struct Row {
    const char* name;
    std::function<std::unique_ptr<DS_ABObj_Constructor>()> make;
    std::function<std::vector<uint8_t>(const DS_ABObj_Constructor&)> expected;
};

// The order matters: the array must stay third, because a later test picks it by index 2.
const Row kRows[] = {
    {"butterfly",
     [] {
         auto b = std::make_unique<DS_ButterflyConstructor>();
         SetObjectPart(*b);
         b->bodyTexture.SetKey({L"common_res.dll", 16});
         b->bodyMesh.SetKey({L"C:\\objects\\body.x", 17});
         // 11 and 12 differ so that swapping the two reserved fields would change the bytes.
         b->reserved1.SetValue(11, nullptr);
         b->reserved2.SetValue(12, nullptr);
         b->wingScale = 1.5f;
         return std::unique_ptr<DS_ABObj_Constructor>(std::move(b));
     },
     [](const DS_ABObj_Constructor& o) {
         ByteBuilder b;
         // Version 2 puts the body's texture link before its mesh link, then the two reserved
         // values and the wing scale. The shared object part follows the class's own fields.
         b.Str(L"DS_ButterflyConstructor").I32(2).Str(L"common_res.dll").I64(16).Str(L"C:\\objects\\body.x").I64(17);
         b.U32(11).U32(12).F32(1.5f);
         return ObjectPart(b, dynamic_cast<const DS_3D_Obj_Ctrl&>(o)).bytes;
     }},
    {"clock",
     [] {
         auto c = std::make_unique<DS_ClockConstructor>();
         SetObjectPart(*c);
         // Six different numbers, so any two fields written in the wrong order show up in the
         // comparison. The stored order is left, right, top, bottom, then the two extras.
         const int values[6] = {1, 2, 3, 4, 320, 240};
         MediaParamTB<int>* fields[6] = {&c->clockRectangle.left, &c->clockRectangle.right, &c->clockRectangle.top,
                                         &c->clockRectangle.bottom, &c->clockRectangle.extra1, &c->clockRectangle.extra2};
         for (int i = 0; i < 6; ++i) fields[i]->value = values[i];
         c->handsTexture.SetKey({L"C:\\objects\\hands.png", 31});
         return std::unique_ptr<DS_ABObj_Constructor>(std::move(c));
     },
     [](const DS_ABObj_Constructor& o) {
         ByteBuilder b;
         b.Str(L"DS_ClockConstructor").I32(1);
         for (int v : {1, 2, 3, 4, 320, 240}) b.I32(v);
         b.Str(L"C:\\objects\\hands.png").I64(31);
         return ObjectPart(b, dynamic_cast<const DS_3D_Obj_Ctrl&>(o)).bytes;
     }},
    {"array",
     [] {
         auto a = std::make_unique<DS_3D_in_2D_array_Constructor>();
         a->name = L"leaves";
         a->itemCount.value = 80;
         a->meshRecord.SetName(L"C:\\objects\\leaf.x");
         // The length is passed explicitly, so the literal's terminating zero is not part of the
         // record.
         a->meshRecord.SetData("mesh", 4);
         a->textureRecord.SetName(L"C:\\objects\\leaf.png");
         a->textureRecord.SetData("pic", 3);
         a->drift.itemSize.value = 48;
         a->drift.speed.value = 50;
         a->drift.sway.value = 30;
         a->drift.swayChangeRate.value = 20;
         a->drift.spin.value = 100;
         a->drift.direction.SetAngle(270);
         return std::unique_ptr<DS_ABObj_Constructor>(std::move(a));
     },
     [](const DS_ABObj_Constructor& o) {
         const auto& a = dynamic_cast<const DS_3D_in_2D_array_Constructor&>(o);
         ByteBuilder b;
         b.Str(L"DS_3D_in_2D_array_Constructor").I32(1).Str(L"leaves").U32(80);
         b.Bytes(WrittenBytes([&](DS_IOF_Virtual& w) { w.WriteResourceRecord(a.meshRecord); }));
         b.Bytes(WrittenBytes([&](DS_IOF_Virtual& w) { w.WriteResourceRecord(a.textureRecord); }));
         // The order is item size, speed, sway, sway change rate, spin and angle. Just the angle
         // of the direction is stored, not its vectors, and the constructor part comes after it.
         for (uint32_t v : {48u, 50u, 30u, 20u, 100u, 270u}) b.U32(v);
         return b.Bytes(ConstructorPart(o)).bytes;
     }},
};

TEST(ThreeDStoredForm, EachWriterStoresItsFieldsInOrderAndTheReaderTakesThemBack)
{
    for (const Row& row : kRows) {
        const auto object = row.make();
        const std::vector<uint8_t> written = WrittenBytes([&](DS_IOF_Virtual& w) { object->Write(w); });
        EXPECT_EQ(written, row.expected(*object)) << row.name;
        bool sentinelNext = false;
        const auto read = ReadBack(written, sentinelNext);
        // Stops here on a null result, since the last comparison calls Write through this pointer.
        ASSERT_TRUE(read) << row.name;
        EXPECT_TRUE(sentinelNext) << row.name << ": the reader stops at the end of its form";
        // Writing the object again and comparing bytes covers the stored fields without naming
        // them one by one. A field read into the wrong member would come out changed.
        EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { read->Write(w); }), written) << row.name;
    }
}

TEST(ThreeDStoredForm, TheArrayReaderTurnsItsStoredAngleIntoDirections)
{
    const Row& array = kRows[2];
    const auto object = array.make();
    bool sentinelNext = false;
    const auto read = ReadBack(WrittenBytes([&](DS_IOF_Virtual& w) { object->Write(w); }), sentinelNext);
    const auto& drift = dynamic_cast<const DS_3D_in_2D_array_Constructor&>(*read).drift;
    EXPECT_EQ(drift.direction.angle, 270u);
    // The vector is derived from the angle as the form is read. With y growing downwards 270 gives
    // (0, 1), and the perpendicular points along positive x.
    EXPECT_NEAR(drift.direction.direction.y, 1.0f, 1e-6) << "270 points down the picture";
    EXPECT_NEAR(drift.direction.perpendicular.x, 1.0f, 1e-6);
    EXPECT_EQ(dynamic_cast<const DS_3D_in_2D_array_Constructor&>(*read).name, L"leaves");
}

TEST(ThreeDStoredForm, AVersionOneButterflyHasNoWingScaleAndKeepsOne)
{
    DS_ButterflyConstructor plain;
    // This object serves just to supply the view part; the butterfly's own fields are spelled out
    // below.
    SetObjectPart(plain);
    ByteBuilder b;
    b.Str(L"DS_ButterflyConstructor").I32(1).Str(L"common_res.dll").I64(6).Str(L"common_res.dll").I64(68);
    // In version 1 the object part follows the two reserved values directly. A reader that still
    // expected a wing scale would take four bytes of the next string as a float, and both the
    // later fields and the sentinel would be off.
    b.U32(50).U32(44);
    ObjectPart(b, plain);
    bool sentinelNext = false;
    const auto read = ReadBack(b.bytes, sentinelNext);
    ASSERT_TRUE(read);
    EXPECT_TRUE(sentinelNext);
    const auto& butterfly = dynamic_cast<const DS_ButterflyConstructor&>(*read);
    // The form holds no scale, so 1.0 is the value the new object started with.
    EXPECT_FLOAT_EQ(butterfly.wingScale, 1.0f);
    EXPECT_EQ(butterfly.reserved2.value, 44u);
    EXPECT_EQ(butterfly.instanceCount.value, 7u);
    // The mesh link sits behind the place where the scale would be, so a correct key shows that
    // the reader stayed aligned.
    EXPECT_EQ(butterfly.mesh.Key(), kMesh);
}

}  // namespace
