// Stored forms of the ambient and placed sprite controllers: what each writes byte for
// byte, read back by class name through the registry, the defaults of new objects, and
// the older static form from raw bytes.
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"

#include "document/ClassRegistry.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Written after an object's bytes: a reader that stops short or runs past its own data does not
// find this value next.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// The shared sprite part alone, without the header and fields that the concrete class puts in
// front of it.
std::vector<uint8_t> PartBytes(const DS_BaseSpriteProp& c)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { c.WritePart(w); });
}

// Sample sprite values, so that the part is not all defaults.
void SetSample(DS_BaseSpriteProp& c)
{
    // Count and size differ from each other as well, so two fields written in the wrong order
    // would show.
    c.spriteCount.value = 3;
    c.spriteSize.value = 48;
    c.colour.value = 0x00336699;
    c.alphaPulseSpeed = 0.25f;
    c.firstImage.SetKey({L"C:\\sprites\\a.png", 21});
    c.name = L"sample";
}

// The object read by class name from `bytes`; `rest` answers whether the sentinel
// after them comes next.
std::unique_ptr<DS_ABObj_Constructor> ReadByClassName(const std::vector<uint8_t>& bytes, bool& rest)
{
    ByteBuilder b;
    b.Bytes(bytes).I32(kSentinel);
    StoredReader reader(b.bytes);
    // The class is chosen by the name at the head of the bytes, not by the caller, so this also
    // exercises the registration.
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    int32_t next = 0;
    // False both when the bytes have run out and when something other than the sentinel follows.
    rest = reader.archive.ReadInt(next) && next == kSentinel;
    return object;
}

// Version 2 of the static form: header, placement, rotation, then the sprite part. It has no
// mirrors of its own; those are stored in the part.
std::vector<uint8_t> StaticFields(const DS_StatObjConstructor& c)
{
    ByteBuilder b;
    b.Str(L"DS_StatObjConstructor").I32(2);
    b.Bytes(WrittenBytes([&](DS_IOF_Virtual& w) { c.placement.Write(w); })).U32(c.rotation.value);
    return b.Bytes(PartBytes(c)).bytes;
}

TEST(AmbientStoredForm, EachClassWritesItsHeaderAndFieldsThenItsPartsAndReadsThemBack)
{
    PictureSizeScope picture(200, 100);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<DS_ParticleSystemCtrl>()> make;
        std::function<ByteBuilder(const DS_ParticleSystemCtrl&)> own;  // header and own fields
    };
    // A negative edge is included, so that a sign lost in writing or reading would be noticed.
    const auto placed = [] {
        auto c = std::make_unique<DS_StatObjConstructor>();
        c->placement.left.value = -5;
        c->placement.bottom.value = 70;
        c->placement.extra1.value = 33;
        c->rotation.value = 30;
        return c;
    };
    const Case cases[] = {
        {"shaft",
         [] {
             auto c = std::make_unique<DS_GodRayConstructor>();
             c->rayAngle.value = 110;
             return c;
         },
         [](const auto&) { return ByteBuilder().Str(L"DS_GodRayConstructor").I32(1).U32(110); }},
        {"sparkle", [] { return std::make_unique<DS_SparkleConstructor>(); },
         [](const auto&) { return ByteBuilder().Str(L"DS_SparkleConstructor").I32(1); }},
        {"fog",
         [] {
             auto c = std::make_unique<DS_FogConstructor>();
             c->maxDriftX = 12.5f;
             c->maxDriftY = -3.0f;
             return c;
         },
         [](const auto&) { return ByteBuilder().Str(L"DS_FogConstructor").I32(1).F32(12.5f).F32(-3.0f); }},
        {"lightning", [] { return std::make_unique<DS_LightingConstructor>(); },
         [](const auto&) { return ByteBuilder().Str(L"DS_LightingConstructor").I32(1); }},
        {"grass",
         [] {
             auto c = std::make_unique<DS_GrassConstructor>();
             c->swayAmplitude = 7.5f;
             return c;
         },
         [](const auto&) { return ByteBuilder().Str(L"DS_GrassConstructor").I32(1).F32(7.5f); }},
        {"placed", placed, [](const auto&) { return ByteBuilder(); }},
        {"flower",
         [] {
             auto c = std::make_unique<DS_FlowerConstructor>();
             c->swayAmplitude = 4.0f;
             c->rotation.value = 12;
             return c;
         },
         [](const auto&) { return ByteBuilder().Str(L"DS_FlowerConstructor").I32(1).F32(4.0f); }},
        {"discharge", [] { return std::make_unique<DS_DischargeConstructor>(); },
         [](const auto&) { return ByteBuilder().Str(L"DS_DischargeConstructor").I32(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto written = c.make();
        SetSample(*written);
        const auto bytes = WrittenBytes([&](DS_IOF_Virtual& w) { written->Write(w); });
        ByteBuilder expected = c.own(*written);
        // Flower and discharge are placed objects too, so their own header is followed by a whole
        // static form with its own name and version. A flower is thus its name, 1, 4.0, then the
        // static header, placement, rotation 12 and the part. The others go straight on to the
        // part.
        if (const auto* s = dynamic_cast<const DS_StatObjConstructor*>(written.get())) expected.Bytes(StaticFields(*s));
        else expected.Bytes(PartBytes(*written));
        EXPECT_EQ(bytes, expected.bytes);

        bool rest = false;
        const auto read = ReadByClassName(bytes, rest);
        ASSERT_TRUE(read) << "registered under its name";
        EXPECT_TRUE(rest) << "read exactly what was written";
        // Compares the dynamic types, so an object of a base class would not pass for the derived
        // one.
        EXPECT_EQ(typeid(*read), typeid(*written));
        // Writing the read object again compares all its stored fields at once, with no list of
        // them to keep up to date here.
        EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { read->Write(w); }), bytes) << "read back, written alike";
        EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { written->Clone()->Write(w); }), bytes) << "a clone";
    }
}

TEST(AmbientStoredForm, NewObjectsCarryTheirClassDefaults)
{
    DS_GodRayConstructor shaft;
    EXPECT_EQ(shaft.rayAngle.value, 80u);

    DS_FogConstructor fog;
    EXPECT_EQ(fog.maxDriftX, 40.0f);
    EXPECT_EQ(fog.maxDriftY, 40.0f);
    EXPECT_EQ(fog.alphaMin, 0.2f);
    EXPECT_EQ(fog.alphaMax, 1.0f);
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(fog.transparency.Result(), 127) << "50 % through the setter";
    EXPECT_EQ(fog.TimeLine().coupling.value, 1);

    DS_LightingConstructor lightning;
    EXPECT_EQ(lightning.blendMode.value, 1);
    EXPECT_TRUE(lightning.flag);
    EXPECT_EQ(lightning.TimeLine().mode.value, 1);
    // In hundredths of a second: 100 to 500 are the waits of 1 to 5 seconds between flashes.
    EXPECT_EQ(lightning.TimeLine().invisibleRange.minimum.value, 100u);
    EXPECT_EQ(lightning.TimeLine().invisibleRange.maximum.value, 500u);

    DS_GrassConstructor grass;
    EXPECT_EQ(grass.swayAmplitude, 3.0f);
    EXPECT_EQ(grass.TimeLine().coupling.value, 2);

    DS_FlowerConstructor flower;
    EXPECT_EQ(flower.swayAmplitude, 1.5f);
    EXPECT_EQ(flower.TimeLine().coupling.value, 2);
    EXPECT_TRUE(flower.placementFlag);
    EXPECT_EQ(flower.rotation.value, 0u);

    DS_SparkleConstructor built;
    EXPECT_FALSE(built.flag) << "a sparkle built in code";
    DS_SparkleConstructor cut;
    StoredReader empty(std::vector<uint8_t>{});
    // There is nothing to read, so the flag shows what ReadFields itself leaves behind when the
    // data ends early: true, unlike the false of a sparkle built in code.
    cut.ReadFields(empty.archive, 1);
    EXPECT_TRUE(cut.flag) << "a read sparkle whose document ends before its flag";
    DS_SparkleConstructor stored;
    // False is the telling value here, because true could also come from the reading default.
    stored.flag = false;
    bool rest = false;
    const auto read = ReadByClassName(WrittenBytes([&](DS_IOF_Virtual& w) { stored.Write(w); }), rest);
    ASSERT_TRUE(read);
    EXPECT_FALSE(dynamic_cast<DS_SparkleConstructor&>(*read).flag) << "the stored flag wins";
}

// A sprite part of `version` (4 or 5) with default values; version 5 holds the mirrors
// (vertical 0, horizontal 1).
std::vector<uint8_t> SpritePartBytes(int32_t version)
{
    // Only lends its default values for the fields of the base class; the qualified call below
    // writes those and nothing of the derived classes.
    DS_StatObjConstructor plain;
    ByteBuilder b;
    b.Str(L"DS_BaseSpriteProp").I32(version);
    b.Bytes(WrittenBytes([&](DS_IOF_Virtual& w) { plain.DS_ViewObjCtrl::WriteFields(w); }));
    b.U32(1).U32(64).U32(0).I32(0).I32(0xFFFFFF);
    for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) b.F32(f);
    // The stamp 5 of the first image is looked for after reading, as a sign that the part was
    // reached at the right place.
    b.Str(L"C:\\sprites\\post.png").I64(5).Str(L"").I64(0);
    b.U32(1).F32(0.0f).U32(1).F32(0.0f).Bool(false).I32(0);
    // Opposite to the 1 and 0 in the static form below, so the result tells which of the two was
    // used.
    if (version > 4) b.I32(0).I32(1);
    return b.bytes;
}

// A version-1 static form: placement 10..60, rotation 15, mirrors 1 and 0.
ByteBuilder StaticVersionOne(int32_t partVersion)
{
    // Put together by hand, since the class now writes version 2, which no longer holds the
    // mirrors after the rotation.
    ByteBuilder b;
    b.Str(L"DS_StatObjConstructor").I32(1);
    for (int32_t v : {10, 20, 30, 40, 50, 60}) b.I32(v);
    b.U32(15).I32(1).I32(0);
    return b.Bytes(SpritePartBytes(partVersion));
}

TEST(AmbientStoredForm, AVersionOneStaticFormCarriesMirrorsThatANewerPartOverwrites)
{
    PictureSizeScope picture(200, 100);
    struct Case {
        const char* what;
        std::vector<uint8_t> prefix;  // header and own fields of an enclosing class
        int32_t partVersion;
        int vertical, horizontal;
    };
    const std::vector<uint8_t> flower = ByteBuilder().Str(L"DS_FlowerConstructor").I32(1).F32(2.5f).bytes;
    const std::vector<uint8_t> discharge = ByteBuilder().Str(L"DS_DischargeConstructor").I32(1).bytes;
    // The static form's fields are read before the part. A version 4 part holds no mirrors, so the
    // earlier 1 and 0 remain; a version 5 part brings 0 and 1 and replaces them. An enclosing
    // flower or discharge must not change this.
    const Case cases[] = {
        {"static, part v4: the static form's mirrors", {}, 4, 1, 0},
        {"static, part v5: the part's mirrors", {}, 5, 0, 1},
        {"flower around it", flower, 4, 1, 0},
        {"discharge around it", discharge, 5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteBuilder b;
        // Nested from the outside in: the enclosing class, if there is one, then the static form,
        // then the sprite part.
        b.Bytes(c.prefix).Bytes(StaticVersionOne(c.partVersion).bytes);
        bool rest = false;
        const auto read = ReadByClassName(b.bytes, rest);
        ASSERT_TRUE(read);
        EXPECT_TRUE(rest);
        // A cast to a reference throws if the object is not a placed one, so no null check is
        // needed.
        const auto& placed = dynamic_cast<const DS_StatObjConstructor&>(*read);
        // The first and the last of the six placement numbers: together they show that the block
        // was read from its beginning to its end.
        EXPECT_EQ(placed.placement.left.value, 10);
        EXPECT_EQ(placed.placement.extra2.value, 60);
        EXPECT_EQ(placed.rotation.value, 15u);
        EXPECT_EQ(placed.verticalMirror.value, c.vertical);
        EXPECT_EQ(placed.horizontalMirror.value, c.horizontal);
        EXPECT_EQ(placed.firstImage.Stamp(), 5);
        EXPECT_TRUE(placed.placementFlag) << "a read object keeps its placement";
        // True for the flower row only; its sway comes from the prefix and must survive the older
        // form inside it.
        if (const auto* f = dynamic_cast<const DS_FlowerConstructor*>(&placed)) {
            EXPECT_EQ(f->swayAmplitude, 2.5f);
        }
    }
}

}  // namespace
