// Stored forms of the sprite controller parts and the side control: what the writer
// produces byte for byte, and what older versions leave as it was.
#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"

#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpritePicture.h"
#include "TestSpriteControllers.h"

#include <gtest/gtest.h>

namespace {

// Written behind a stored form: a reader that takes too few or too many bytes does not find it
// next.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// The sample values the tests store: a rectangle 0.1 .. 0.9 of a 200 x 100 picture.
struct Sample {
    // Left, right, top and bottom in pixels, matching the fractions: 0.1 and 0.9 of width 200 give
    // 20 and 180, of height 100 give 10 and 90. Tests that compare these bytes therefore set a 200
    // x 100 picture first.
    int32_t rect[6] = {20, 180, 10, 90, 0, 0};
    float fractions[4] = {0.1f, 0.9f, 0.1f, 0.9f};
    // Differs from legacySpeed, so a test can tell which part the speed came from.
    uint32_t viewSpeed = 75;
    uint32_t legacySpeed = 60;  // the view speed a version below 3 stores in the sprite part
    uint32_t count = 5, size = 32, transparency = 40;
    int32_t blend = 1, colour = 0x00112233;
    float floats[5] = {0.5f, 0.1f, 0.9f, 0.5f, 2.0f};
    FileLinkKey first{L"C:\\sprites\\a.png", 11}, second{L"C:\\sprites\\b.png", 12};
    uint32_t reservedCount = 3;
    float reservedValue = 0.25f;
    uint32_t frameCount = 4;
    float fps = 2.0f;
    int32_t package = 1, vertical = 1, horizontal = 1, refill = 1;
    uint32_t animation = 150;
};

ResourceRecord NamedRecord(const wchar_t* name, uint8_t byte)
{
    ResourceRecord record;
    record.SetName(name);
    record.SetData(&byte, 1);
    return record;
}

std::vector<uint8_t> RecordBytes(const ResourceRecord& record)
{
    // Uses the archive's own record writer, so the expected forms fix where a record stands, not
    // how its bytes are laid out.
    return WrittenBytes([&](DS_IOF_Virtual& w) { w.WriteResourceRecord(record); });
}

std::vector<uint8_t> ConstructorPart()
{
    TestSpriteController plain;
    // The qualified call writes just that base's fields, from a controller with default values.
    // The expected bytes match only while the controllers under test leave those fields alone.
    return WrittenBytes([&](DS_IOF_Virtual& w) { plain.DS_ABObj_Constructor::WriteFields(w); });
}

ByteBuilder& ViewPart(ByteBuilder& b, const Sample& s, uint32_t version)
{
    b.Str(L"DS_ViewObjCtrl").I32(static_cast<int32_t>(version));
    for (int32_t v : s.rect) b.I32(v);
    for (float f : s.fractions) b.F32(f);
    b.Bool(true);
    if (version > 1) b.U32(s.viewSpeed);
    return b.Bytes(ConstructorPart());
}

// The sprite part as a version holds it, over a view part of `viewVersion`.
ByteBuilder& SpritePart(ByteBuilder& b, const Sample& s, uint32_t version, uint32_t viewVersion)
{
    // The sprite part opens with its name and version, and the whole view part comes before its
    // first own field.
    b.Str(L"DS_BaseSpriteProp").I32(static_cast<int32_t>(version));
    ViewPart(b, s, viewVersion);
    b.U32(s.count);
    if (version < 3) b.U32(s.legacySpeed);
    b.U32(s.size).U32(s.transparency).I32(s.blend).I32(s.colour);
    for (float f : s.floats) b.F32(f);
    // Version 1 embeds the pictures themselves: a count, the frames, then the second image. Later
    // versions hold only a path and a stamp for each of two images.
    if (version == 1) {
        b.I32(2).Bytes(RecordBytes(NamedRecord(L"frame0.png", 1))).Bytes(RecordBytes(NamedRecord(L"frame1.png", 2)));
        b.Bytes(RecordBytes(NamedRecord(L"glow.png", 3)));
    } else {
        b.Str(s.first.path).I64(s.first.stamp).Str(s.second.path).I64(s.second.stamp);
    }
    b.U32(s.reservedCount).F32(s.reservedValue).U32(s.frameCount).F32(s.fps).Bool(true);
    // Version 1 ends with a counted list of durations, two here, which later versions do not have.
    // From version 3 on, a new version only appends to the end: package at 4, both mirrors at 5,
    // refill at 6, animation at 7.
    if (version == 1) return b.I32(2).F32(0.1f).F32(0.3f);
    if (version > 3) b.I32(s.package);
    if (version > 4) b.I32(s.vertical).I32(s.horizontal);
    if (version > 5) b.I32(s.refill);
    if (version > 6) b.U32(s.animation);
    return b;
}

void SetSample(DS_BaseSpriteProp& c, const Sample& s)
{
    c.leftFraction = s.fractions[0];
    c.rightFraction = s.fractions[1];
    c.topFraction = s.fractions[2];
    c.bottomFraction = s.fractions[3];
    // Turns the fractions just set into pixel edges with the current picture size, so it must
    // follow them and needs a PictureSizeScope of 200 x 100 to give the sample's rectangle.
    c.UpdatePixelRect();
    c.flag = true;
    c.speed.value = s.viewSpeed;
    c.spriteCount.value = s.count;
    c.spriteSize.value = s.size;
    c.transparency.SetValue(s.transparency, nullptr);
    c.blendMode.value = s.blend;
    c.colour.value = static_cast<unsigned long>(s.colour);
    c.alphaPulseSpeed = s.floats[0];
    c.alphaMin = s.floats[1];
    c.alphaMax = s.floats[2];
    c.scaleMin = s.floats[3];
    c.scaleMax = s.floats[4];
    c.firstImage.SetKey(s.first);
    c.secondImage.SetKey(s.second);
    c.reservedCount = s.reservedCount;
    c.reservedValue = s.reservedValue;
    c.frameCount = s.frameCount;
    c.framesPerSecond = s.fps;
    c.sheetFlag = true;
    c.packageFlag = s.package;
    c.verticalMirror.value = s.vertical;
    c.horizontalMirror.value = s.horizontal;
    c.frameChangeRefill.value = s.refill;
    c.animationSpeed.SetValue(s.animation, nullptr);
}

// Values no version stores as such, so a field a version does not hold shows them.
void MarkUnread(TestSpriteController& c)
{
    // 9 is none of the sample's values for these fields, so a 9 after reading means the field was
    // not read.
    c.packageFlag = 9;
    c.verticalMirror.value = 9;
    c.horizontalMirror.value = 9;
    c.frameChangeRefill.value = 9;
    c.animationSpeed.SetValue(9, nullptr);
}

// Reads `bytes` (a LumenTestSprites form) into `c` and answers whether the sentinel
// after them comes next.
bool ReadController(TestSpriteController& c, std::vector<uint8_t> bytes)
{
    // ReadFields starts behind the class header, so the header is taken off first and its version
    // passed on. The sentinel goes in before the reader is built, and the answer is true only if
    // the read stopped exactly at the end of the form.
    ByteBuilder b;
    b.Bytes(bytes).I32(kSentinel);
    StoredReader reader(b.bytes);
    const int32_t version = ReadClassHeader(reader.archive);
    c.ReadFields(reader.archive, version);
    int32_t next = 0;
    return reader.archive.ReadInt(next) && next == kSentinel;
}

std::vector<uint8_t> ControllerBytes(const Sample& s, uint32_t version, uint32_t viewVersion)
{
    ByteBuilder b;
    // The class's own version stays 1; the two arguments vary the parts below it. The four floats
    // are firstX, firstY, spacing and drift, and the first three are the values a controller holds
    // when a test sets none.
    b.Str(L"LumenTestSprites").I32(1).F32(128.0f).F32(128.0f).F32(0.0f).F32(4.5f);
    SpritePart(b, s, version, viewVersion);
    return b.bytes;
}

TEST(SpriteStoredForm, TheWriterStoresItsFieldsThenTheWholeSpritePart)
{
    PictureSizeScope picture(200, 100);
    const Sample s;
    TestSpriteController written;
    SetSample(written, s);
    written.drift = 4.5f;
    const auto bytes = WrittenBytes([&](DS_IOF_Virtual& w) { written.Write(w); });
    EXPECT_EQ(bytes, ControllerBytes(s, 7, 2));

    TestSpriteController read;
    ASSERT_TRUE(ReadController(read, bytes));
    // Writing the read controller again covers the stored fields together, without an expectation
    // for each.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { read.Write(w); }), bytes) << "read back, written alike";
    EXPECT_EQ(read.transparency.Result(), written.transparency.Result()) << "the transparency through its setter";
    EXPECT_FLOAT_EQ(read.animationSpeed.Result(), 1.5f) << "the animation speed through its setter";
    EXPECT_EQ(read.rectangle.right.value, 180);
}

TEST(SpriteStoredForm, VersionOneCarriesLegacyListsAndEndsAfterTheDurations)
{
    PictureSizeScope picture(200, 100);
    const Sample s;
    TestSpriteController read;
    MarkUnread(read);
    ASSERT_TRUE(ReadController(read, ControllerBytes(s, 1, 1))) << "the part ends after the durations";
    EXPECT_EQ(read.speed.value, s.legacySpeed) << "the view speed from the sprite part";
    ASSERT_EQ(read.legacyFrames.size(), 2u);
    EXPECT_EQ(read.legacyFrames[1].Name(), L"frame1.png");
    EXPECT_EQ(read.legacySecondImage.Name(), L"glow.png");
    EXPECT_EQ(read.legacyDurations, (std::vector<float>{0.1f, 0.3f}));
    EXPECT_TRUE(read.firstImage.GetPath().empty()) << "no links in version 1";
    EXPECT_EQ(read.frameCount, s.frameCount);
    EXPECT_TRUE(read.sheetFlag);
    EXPECT_EQ(read.packageFlag, 9) << "later fields are left as they were";
    EXPECT_EQ(read.verticalMirror.value, 9);
    EXPECT_EQ(read.animationSpeed.value, 9u);
}

TEST(SpriteStoredForm, EachVersionReadsOnlyWhatItHolds)
{
    PictureSizeScope picture(200, 100);
    const Sample s;
    struct Case {
        uint32_t version, viewVersion;
        bool package, mirrors, refill, animation;
        uint32_t speed;
    };
    // The sprite part's speed comes after the nested view part, so below version 3 its 60 replaces
    // the view's 75; from version 3 the 75 stays. The flags turn on one at a time from version 4,
    // which ties each field to the version that brought it.
    const Case cases[] = {
        {2, 1, false, false, false, false, 60},  // a v2 sprite over a v1 view: speed from the sprite part
        {2, 2, false, false, false, false, 60},  // 4a overrides the view's own speed
        {3, 2, false, false, false, false, 75},  {4, 2, true, false, false, false, 75},
        {5, 2, true, true, false, false, 75},    {6, 2, true, true, true, false, 75},
        {7, 2, true, true, true, true, 75},
    };
    for (const Case& c : cases) {
        TestSpriteController read;
        MarkUnread(read);
        ASSERT_TRUE(ReadController(read, ControllerBytes(s, c.version, c.viewVersion))) << "version " << c.version;
        EXPECT_EQ(read.speed.value, c.speed) << "version " << c.version;
        EXPECT_EQ(read.firstImage.Key(), s.first) << "version " << c.version;
        EXPECT_EQ(read.packageFlag, c.package ? s.package : 9) << "version " << c.version;
        EXPECT_EQ(read.horizontalMirror.value, c.mirrors ? s.horizontal : 9) << "version " << c.version;
        EXPECT_EQ(read.frameChangeRefill.value, c.refill ? s.refill : 9) << "version " << c.version;
        EXPECT_EQ(read.animationSpeed.value, c.animation ? s.animation : 9u) << "version " << c.version;
        EXPECT_TRUE(read.legacyFrames.empty());
    }
}

TEST(SpriteStoredForm, ACutPartKeepsWhatWasReadAndNonFiniteFloatsKeepTheirValues)
{
    PictureSizeScope picture(200, 100);
    const Sample s;
    std::vector<uint8_t> bytes = ControllerBytes(s, 7, 2);
    // Six bytes take away the animation speed's four and half of the refill flag. ReadController
    // then adds four sentinel bytes: two complete the flag, and the other two are too few for the
    // animation speed, so its default stays. A cut of four would let the sentinel pass for the
    // speed. The answer is ignored because the sentinel is used up.
    bytes.resize(bytes.size() - 6);
    TestSpriteController read;
    ReadController(read, bytes);
    EXPECT_EQ(read.frameCount, s.frameCount);
    EXPECT_EQ(read.animationSpeed.value, 100u) << "cut away: the default stays";

    Sample nan = s;
    nan.floats[4] = std::numeric_limits<float>::quiet_NaN();
    TestSpriteController withNan;
    // The sentinel is still found, so the NaN's bytes are consumed and the fields behind it keep
    // their places.
    ASSERT_TRUE(ReadController(withNan, ControllerBytes(nan, 7, 2)));
    EXPECT_EQ(withNan.scaleMax, 1.0f) << "a stored NaN keeps the default";
}

TEST(BoundControlStoredForm, FiveValuesAfterItsHeader)
{
    DS_BoundControl written;
    written.mode.value = 2;
    written.fadeOutTime.value = 100;
    written.fadeInTime.value = 200;
    written.minWait.value = 500;
    written.maxWait.value = 1500;
    const auto bytes = WrittenBytes([&](DS_IOF_Virtual& w) { written.Write(w); });
    ByteBuilder expected;
    expected.Str(L"DS_BoundControl").I32(1).I32(2).U32(100).U32(200).U32(500).U32(1500);
    EXPECT_EQ(bytes, expected.bytes);

    DS_BoundControl read;
    StoredReader reader(bytes);
    // Unlike the controllers, the control reads its own header, so it gets the archive from the
    // first byte.
    read.ReadFields(reader.archive);
    EXPECT_EQ(read.mode.value, 2);
    EXPECT_EQ(read.fadeInTime.value, 200u);
    EXPECT_EQ(read.maxWait.value, 1500u);
    EXPECT_EQ(read.side, -1) << "the side is not stored";
}

// The effect-drawn parts: each header and own fields, then the whole form below it.
TEST(EffectSpriteStoredForm, GlowAndStaticPartsNestTheirBases)
{
    PictureSizeScope picture(200, 100);
    const Sample s;
    const FileLinkKey effect{L"C:\\fx\\glow.fxo", 5};

    TestGlowController glow;
    SetSample(glow, s);
    glow.effectLink.SetKey(effect);
    glow.glowColour.value = 0x00ABCDEF;
    glow.intensity.SetValue(40, nullptr);
    ByteBuilder expected;
    // The form runs from the derived class down to its base: name, version and own fields of one
    // class, then the same for the next, ending in the sprite part.
    expected.Str(L"LumenTestGlow").I32(1).F32(128.0f).F32(128.0f);
    expected.Str(L"DS_GlowEffectCtrl").I32(1).I32(0x00ABCDEF).U32(40);
    expected.Str(L"DS_FXParticleSystemCtrl").I32(1).Str(effect.path).I64(effect.stamp);
    SpritePart(expected, s, 7, 2);
    const auto glowBytes = WrittenBytes([&](DS_IOF_Virtual& w) { glow.Write(w); });
    EXPECT_EQ(glowBytes, expected.bytes);
    TestGlowController glowRead;
    StoredReader glowReader(glowBytes);
    glowRead.ReadFields(glowReader.archive, ReadClassHeader(glowReader.archive));
    EXPECT_FLOAT_EQ(glowRead.intensity.Result(), 0.4f) << "the intensity through its setter";
    EXPECT_EQ(glowRead.effectLink.Key(), effect);
    EXPECT_EQ(glowRead.animationSpeed.value, s.animation);

    TestFXController fx;
    SetSample(fx, s);
    fx.position.value = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    fx.height.value = 30;
    fx.width.value = 40;
    const auto fxBytes = WrittenBytes([&](DS_IOF_Virtual& w) { fx.Write(w); });
    ByteBuilder fxExpected;
    // The second 1 is answer at its default. DS_BaseFXCtrl adds a header but no fields of its own.
    fxExpected.Str(L"LumenTestFX").I32(1).I32(1);
    fxExpected.Str(L"DS_StatBaseFXCtrl").I32(2).F32(1.0f).F32(2.0f).F32(3.0f).U32(30).U32(40);
    fxExpected.Str(L"DS_BaseFXCtrl").I32(1).Str(L"DS_FXParticleSystemCtrl").I32(1).Str(L"").I64(0);
    SpritePart(fxExpected, s, 7, 2);
    EXPECT_EQ(fxBytes, fxExpected.bytes);

    // Version 1 holds no height and width: they stay as the class left them.
    ByteBuilder v1;
    // answer is stored as 0 here, unlike the default 1, so the check below shows that it was read.
    v1.Str(L"LumenTestFX").I32(1).I32(0);
    v1.Str(L"DS_StatBaseFXCtrl").I32(1).F32(5.0f).F32(6.0f).F32(0.0f);
    v1.Str(L"DS_BaseFXCtrl").I32(1).Str(L"DS_FXParticleSystemCtrl").I32(1).Str(L"").I64(0);
    SpritePart(v1, s, 7, 2);
    v1.I32(kSentinel);
    TestFXController read;
    // Set beforehand so that 7 and 8 afterwards prove a version 1 form leaves the size alone
    // instead of resetting it.
    read.height.value = 7;
    read.width.value = 8;
    StoredReader reader(v1.bytes);
    read.ReadFields(reader.archive, ReadClassHeader(reader.archive));
    EXPECT_EQ(read.position.value, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(read.height.value, 7u);
    EXPECT_EQ(read.width.value, 8u);
    EXPECT_EQ(read.answer, 0);
    int32_t next = 0;
    EXPECT_TRUE(reader.archive.ReadInt(next) && next == kSentinel) << "the whole form read, nothing more";
}

}  // namespace
