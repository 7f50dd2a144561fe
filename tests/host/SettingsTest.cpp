/*
 * Checks how settings are stored in and read from the real HKEY_CURRENT_USER hive. The tests put
 * raw values of a chosen type and length under kSettingsKeyPath, run the reading or writing code,
 * then look at the raw bytes again, so the stored form is judged apart from the code's own reader.
 * The fixture deletes that key around each test and resets the two pieces of process state that
 * would carry over, the settings path and the cached picture placement. The screen tests go
 * through a saver holding one adapter record, and the password test borrows the user's desktop key
 * and puts its old value back.
 */
#include "HostTestSupport.h"
#include "host/SceneScreensaver.h"
#include "host/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The two identifiers differ in every byte. kThisAdapter goes into the saver's record, and
// kOtherAdapter is just stored, to stand for settings saved with different hardware.
constexpr GUID kThisAdapter = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kOtherAdapter = {0x99999999, 0x1111, 0x2222, {8, 7, 6, 5, 4, 3, 2, 1}};

// A value as the registry holds it. The exists flag is needed because empty data alone would not
// tell a missing value from one stored with 0 bytes.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool exists = false;
};

// Opens the key without creating it, so a check for absence does not itself bring the key into
// being. A missing key and a missing value both come back with exists false.
RawValue ReadRaw(HKEY root, const std::wstring& path, const wchar_t* name)
{
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    // The first query has no buffer and gives the type and byte count, and the second fills a
    // buffer of exactly that size. A value of 0 bytes passes both calls and counts as existing.
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.exists = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
}

// Stores the bytes under the given type without checking that they fit it, which is how a
// REG_DWORD of 2 bytes can be made. Missing keys along the path are created. The function has to
// return void because ASSERT_EQ leaves it with a plain return, and the calling test then goes on.
void WriteRaw(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// Looks at the length and not at the type. The result 0 stands for a stored 0 as well as for a
// missing value or one that is not 4 bytes long.
DWORD AsDword(const RawValue& value)
{
    DWORD out = 0;
    if (value.data.size() == 4) std::memcpy(&out, value.data.data(), 4);
    return out;
}

// One malformed or well-formed stored form of a DWORD setting.
struct StoredForm {
    const char* what;
    DWORD type;
    // The length of this vector is the size given to the registry, whatever the type says.
    std::vector<BYTE> bytes;
};

// The bytes are in memory order, low byte first: 37 gives 25 00 00 00 in hexadecimal.
std::vector<BYTE> DwordBytes(DWORD v)
{
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Every form that is not a 4-byte REG_DWORD.
const std::vector<StoredForm> kMalformedDwords = {
    {"REG_SZ \"1\"", REG_SZ, {'1', 0, 0, 0}},
    {"REG_BINARY of 4 bytes", REG_BINARY, {1, 0, 0, 0}},
    {"REG_DWORD of 8 bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
    {"REG_DWORD of 2 bytes", REG_DWORD, {1, 0}},
    {"REG_DWORD of 0 bytes", REG_DWORD, {}},
    {"REG_QWORD", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
    {"REG_BINARY of 4096 bytes", REG_BINARY, std::vector<BYTE>(4096, 0x41)},
};

// All tests here share one key in the hive of the user who runs them, so two runs at the same time
// would delete each other's values.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is ignored because the key may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        // Some tests clear this path, and the code under test reads it, so it is set again before
        // each one.
        g_settingsKeyPath = kSettingsKeyPath;
        ResetPicturePlacementCache();
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        ResetPicturePlacementCache();
    }
    // Goes round WriteSettingDword, so that any type and length can be put in front of the reader.
    void Store(const wchar_t* name, const StoredForm& form)
    {
        WriteRaw(HKEY_CURRENT_USER, kSettingsKeyPath, name, form.type, form.bytes.data(),
                 static_cast<DWORD>(form.bytes.size()));
    }
    void StoreDword(const wchar_t* name, DWORD value) { Store(name, {"", REG_DWORD, DwordBytes(value)}); }
    RawValue Stored(const wchar_t* name) { return ReadRaw(HKEY_CURRENT_USER, kSettingsKeyPath, name); }
};

TEST_F(SettingsTest, DwordRoundTripUnderTheQuotedName)
{
    WriteSettingDword(37, kSoundVolumeValue);
    // The quotation marks are part of the value name. Reading by the literal name catches a wrong
    // constant, which a write and read through the same constant would hide.
    const RawValue raw = ReadRaw(HKEY_CURRENT_USER, kSettingsKeyPath, L"\"SoundVolume\"");
    ASSERT_TRUE(raw.exists);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(AsDword(raw), 37u);
    // Starts at a number other than 37, so a read that leaves the variable alone shows up.
    DWORD volume = 100;
    ReadSettingDword(volume, kSoundVolumeValue);
    EXPECT_EQ(volume, 37u);
}

TEST_F(SettingsTest, MissingValueKeepsTheDefaultAndReadingCreatesTheKey)
{
    DWORD value = 1234;
    ReadSettingDword(value, kMuteSoundValue);
    EXPECT_EQ(value, 1234u);
    HKEY key = nullptr;
    // The key is opened directly because ReadRaw gives the same answer for a missing key and a
    // missing value.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    EXPECT_FALSE(Stored(kMuteSoundValue).exists);
}

TEST_F(SettingsTest, MalformedValueKeepsTheDefaultAndIsNotRewritten)
{
    for (const StoredForm& form : kMalformedDwords) {
        Store(kSoundBalanceValue, form);
        // A reader that took the bytes at face value would get 49 from the string, 1 from the
        // short and long forms or 0x41414141 from the large block, so 7 can only be the untouched
        // default.
        DWORD value = 7;
        ReadSettingDword(value, kSoundBalanceValue);
        EXPECT_EQ(value, 7u) << form.what;
        const RawValue after = Stored(kSoundBalanceValue);
        EXPECT_EQ(after.type, form.type) << form.what;
        EXPECT_EQ(after.data, form.bytes) << form.what;
    }
}

TEST_F(SettingsTest, SoundSettingsDefaultsAndVolumeClamp)
{
    const SoundSettings defaults = ReadSoundSettings();
    EXPECT_EQ(defaults.volume, 100u);
    EXPECT_EQ(defaults.balance, 50u);
    EXPECT_EQ(defaults.mute, 0u);

    const struct {
        // Only the upper end is cut, and the comparison has to be unsigned: 0x80000000 taken as a
        // signed number would be negative and slip under the limit of 100.
        DWORD stored, read;
    } volumes[] = {{0, 0}, {37, 37}, {100, 100}, {101, 100}, {0xFFFFFFFF, 100}, {0x80000000, 100}};
    for (const auto& v : volumes) {
        StoreDword(kSoundVolumeValue, v.stored);
        EXPECT_EQ(ReadSoundSettings().volume, v.read) << v.stored;
        // The limit applies to the returned copy. The stored number stays as it was, for example
        // 101 while 100 is read.
        EXPECT_EQ(AsDword(Stored(kSoundVolumeValue)), v.stored) << "reading rewrote " << v.stored;
    }
    StoreDword(kMuteSoundValue, 1);
    StoreDword(kSoundBalanceValue, 0);
    EXPECT_EQ(ReadSoundSettings().mute, 1u);
    EXPECT_EQ(ReadSoundSettings().balance, 0u);
    // Without a type check the character '1' would read as 49, which lies within the range and
    // would not be caught by the limit.
    Store(kSoundVolumeValue, kMalformedDwords[0]);
    EXPECT_EQ(ReadSoundSettings().volume, 100u);
}

TEST_F(SettingsTest, PicturePlacementOutsideItsRangeReadsAsFill)
{
    // Numbers outside 0 to 2 give 2 instead of the nearest end: 0xFFFFFFFF as a signed number is
    // -1, and cutting that to the range would give 0.
    const struct {
        const char* what;
        std::optional<StoredForm> stored;
        int read;
    } cases[] = {
        {"missing", std::nullopt, 2},
        {"0", StoredForm{"", REG_DWORD, DwordBytes(0)}, 0},
        {"1", StoredForm{"", REG_DWORD, DwordBytes(1)}, 1},
        {"2", StoredForm{"", REG_DWORD, DwordBytes(2)}, 2},
        {"3", StoredForm{"", REG_DWORD, DwordBytes(3)}, 2},
        {"0xFFFFFFFF", StoredForm{"", REG_DWORD, DwordBytes(0xFFFFFFFF)}, 2},
        {"REG_SZ \"1\"", kMalformedDwords[0], 2},
        {"REG_DWORD of 8 bytes", kMalformedDwords[2], 2},
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        // The placement is cached after the first read, so without this each later case would get
        // the answer of the first one, 2.
        ResetPicturePlacementCache();
        if (c.stored) Store(kPicPosValue, *c.stored);
        EXPECT_EQ(GetPicturePlacementSetting(), c.read) << c.what;
        // Falling back to 2 must not write the 2 over what was stored.
        if (c.stored) {
            EXPECT_EQ(Stored(kPicPosValue).data, c.stored->bytes) << c.what;
        }
    }
}

TEST_F(SettingsTest, PicturePlacementIsReadOncePerProcess)
{
    StoreDword(kPicPosValue, 1);
    EXPECT_EQ(GetPicturePlacementSetting(), 1);
    // This write bypasses the setter, so the cached 1 is still returned below.
    StoreDword(kPicPosValue, 0);
    EXPECT_EQ(GetPicturePlacementSetting(), 1);
    // The setter has to change the cache and the registry together, as the next two checks show.
    SetPicturePlacementSetting(0);
    EXPECT_EQ(GetPicturePlacementSetting(), 0);
    EXPECT_EQ(AsDword(Stored(kPicPosValue)), 0u);
    SetPicturePlacementSetting(-1);  // a list without a selection
    EXPECT_EQ(GetPicturePlacementSetting(), 2);
    // The out-of-range selection is turned into 2 before it is stored, so a later process reads
    // the same placement.
    EXPECT_EQ(AsDword(Stored(kPicPosValue)), 2u);
}

// Without a settings path nothing reaches HKEY_CURRENT_USER itself.
TEST_F(SettingsTest, NoPathWritesNothing)
{
    g_settingsKeyPath.clear();
    // Opening a key with an empty path yields the root key itself, so a write that did not check
    // the path would leave this value directly under HKEY_CURRENT_USER.
    WriteSettingDword(55, L"LumenforgeStrayValue");
    DWORD value = 9;
    ReadSettingDword(value, L"LumenforgeStrayValue");
    EXPECT_EQ(value, 9u);
    // The empty path here opens that root on purpose, to look where a stray value would be.
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, L"", L"LumenforgeStrayValue").exists);
    g_settingsKeyPath = kSettingsKeyPath;
}

TEST_F(SettingsTest, PasswordFlagIsAFourByteDwordOfTheDesktopKey)
{
    const std::wstring desktop = L"Control Panel\\Desktop";
    // This is the user's own setting, so its type and bytes are kept to be put back exactly at the
    // end.
    const RawValue original = ReadRaw(HKEY_CURRENT_USER, desktop, L"ScreenSaveUsePassword");
    // The string form and the 8-byte form both count as no request, although the first four bytes
    // of the latter read as 1.
    const struct {
        const char* what;
        DWORD type;
        std::vector<BYTE> bytes;
        bool requested;
    } cases[] = {
        {"dword 1", REG_DWORD, DwordBytes(1), true},
        {"dword 0", REG_DWORD, DwordBytes(0), false},
        {"string 1", REG_SZ, {'1', 0, 0, 0}, false},
        {"dword of 8 bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        WriteRaw(HKEY_CURRENT_USER, desktop, L"ScreenSaveUsePassword", c.type, c.bytes.data(),
                 static_cast<DWORD>(c.bytes.size()));
        // EXPECT and not ASSERT: a failing case must not leave the test before the user's value
        // has been restored.
        EXPECT_EQ(ScreenSaverPasswordRequested(), c.requested) << c.what;
    }
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, desktop.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (original.exists)
        RegSetValueExW(key, L"ScreenSaveUsePassword", 0, original.type, original.data.data(),
                       static_cast<DWORD>(original.data.size()));
    else
        RegDeleteValueW(key, L"ScreenSaveUsePassword");
    if (key) RegCloseKey(key);
    // With an original value in place the answer depends on the user's own choice, so it is
    // checked only when there was none.
    if (!original.exists) {
        EXPECT_FALSE(ScreenSaverPasswordRequested());
    }
}

// A saver with one monitor record on one adapter whose identifier is kThisAdapter.
void GiveOneAdapter(CD3DScreensaver& saver)
{
    saver.monitorCount = 1;
    // The monitor reaches its record through this index, so it has to name the slot filled below.
    saver.monitors[0].adapterIndex = 0;
    saver.adapters[0] = std::make_unique<AdapterRecord>();
    saver.adapters[0]->identifier.DeviceIdentifier = kThisAdapter;
    saver.adapterCount = 1;
}

// The stored identifier decides whether the display values (hardware use, width, height, format)
// apply to the present adapter. A well-formed identifier of another adapter blocks them, while a
// missing one or one of the wrong type or length does not. Leaving the screen black and the order
// flag are read in each case.
TEST_F(SettingsTest, ScreenSettingsFollowTheStoredAdapterId)
{
    // Screens are numbered from 1, so monitors[0] belongs to "Screen 1". No separator is added
    // here: the path constant has to end in one for this to be a subkey.
    const std::wstring screen = std::wstring(kSettingsKeyPath) + L"Screen 1";
    const struct {
        const char* what;
        std::optional<StoredForm> id;
        // When false, the four display fields are expected to keep the starting values of a fresh
        // record.
        bool displayValuesRead;
    } cases[] = {
        {"this adapter", StoredForm{"", REG_BINARY, std::vector<BYTE>((BYTE*)&kThisAdapter, (BYTE*)&kThisAdapter + 16)},
         true},
        {"another adapter",
         StoredForm{"", REG_BINARY, std::vector<BYTE>((BYTE*)&kOtherAdapter, (BYTE*)&kOtherAdapter + 16)}, false},
        {"all zero", StoredForm{"", REG_BINARY, std::vector<BYTE>(16, 0)}, true},
        {"missing", std::nullopt, true},
        {"15 bytes", StoredForm{"", REG_BINARY, std::vector<BYTE>((BYTE*)&kOtherAdapter, (BYTE*)&kOtherAdapter + 15)},
         true},
        {"17 bytes", StoredForm{"", REG_BINARY, std::vector<BYTE>(17, 0x55)}, true},
        {"a string", StoredForm{"", REG_SZ, {'x', 0, 0, 0}}, true},
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        StoreDword(kAllScreensSameValue, 1);
        if (c.id)
            WriteRaw(HKEY_CURRENT_USER, screen, kAdapterIdValue, c.id->type, c.id->bytes.data(),
                     static_cast<DWORD>(c.id->bytes.size()));
        const struct {
            const wchar_t* name;
            DWORD value;
        } values[] = {{kLeaveBlackValue, 1}, {kDisableHardwareValue, 1}, {kWidthValue, 800},
                      {kHeightValue, 600}, {kFormatValue, D3DFMT_X8R8G8B8}};
        // The same well-formed values are stored for each case, so the identifier alone decides
        // the outcome.
        for (const auto& v : values) WriteRaw(HKEY_CURRENT_USER, screen, v.name, REG_DWORD, &v.value, 4);

        TestSaver saver;
        GiveOneAdapter(saver);
        RegistryKey key = RegistryKey::OpenSettings();
        saver.LoadScreenSettings(key.Get());
        const AdapterRecord& adapter = *saver.adapters[0];
        EXPECT_EQ(saver.reverseOrder, 1) << c.what;
        EXPECT_EQ(adapter.leaveBlack, 1) << c.what;
        EXPECT_EQ(adapter.disableHardware, c.displayValuesRead ? 1 : 0) << c.what;
        EXPECT_EQ(adapter.userWidth, c.displayValuesRead ? 800u : 0u) << c.what;
        EXPECT_EQ(adapter.userHeight, c.displayValuesRead ? 600u : 0u) << c.what;
        EXPECT_EQ(adapter.userFormat, c.displayValuesRead ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN) << c.what;
        // Loading leaves even another adapter's identifier in place.
        if (c.id) {
            EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, screen, kAdapterIdValue).data, c.id->bytes) << c.what;
        }
    }
}

TEST_F(SettingsTest, MalformedScreenValuesKeepTheRecord)
{
    const std::wstring screen = std::wstring(kSettingsKeyPath) + L"Screen 1";
    const wchar_t text[] = L"1024";
    // The size is in bytes and includes the terminator: five wide characters, 10 bytes.
    WriteRaw(HKEY_CURRENT_USER, screen, kWidthValue, REG_SZ, text, sizeof(text));
    // Wrong in type and in length, though its first byte is 1 and would switch the flag on if it
    // were taken.
    WriteRaw(HKEY_CURRENT_USER, screen, kLeaveBlackValue, REG_BINARY, "\x01\x00\x00\x00\x00", 5);
    TestSaver saver;
    GiveOneAdapter(saver);
    // A number other than 0 is needed to tell a kept field from one reset to its starting value.
    saver.adapters[0]->userWidth = 640;
    saver.monitors[1].adapterIndex = 5;  // beyond monitorCount and without a record: ignored
    RegistryKey key = RegistryKey::OpenSettings();
    saver.LoadScreenSettings(key.Get());
    EXPECT_EQ(saver.adapters[0]->userWidth, 640u);
    EXPECT_EQ(saver.adapters[0]->leaveBlack, 0);
    EXPECT_EQ(saver.reverseOrder, 0);
}

TEST_F(SettingsTest, ScreenSettingsWrittenAndReadBack)
{
    const std::wstring screen = std::wstring(kSettingsKeyPath) + L"Screen 1";
    TestSaver saver;
    GiveOneAdapter(saver);
    saver.reverseOrder = 1;
    AdapterRecord& adapter = *saver.adapters[0];
    adapter.leaveBlack = 1;
    adapter.disableHardware = 1;
    adapter.userWidth = 1024;
    adapter.userHeight = 768;
    adapter.userFormat = D3DFMT_X8R8G8B8;
    {
        RegistryKey key = RegistryKey::OpenSettings();
        saver.SaveScreenSettings(key.Get());
    }
    // The raw values are checked before anything is read through the loader, so matching mistakes
    // in saving and loading cannot cancel out.
    EXPECT_EQ(AsDword(Stored(kAllScreensSameValue)), 1u);
    const RawValue id = ReadRaw(HKEY_CURRENT_USER, screen, kAdapterIdValue);
    EXPECT_EQ(id.type, static_cast<DWORD>(REG_BINARY));
    // Has to stop the test on a wrong length, because the comparison below reads 16 bytes.
    ASSERT_EQ(id.data.size(), 16u);
    EXPECT_EQ(std::memcmp(id.data.data(), &kThisAdapter, 16), 0);
    const struct {
        const wchar_t* name;
        DWORD value;
    } expected[] = {{kLeaveBlackValue, 1}, {kDisableHardwareValue, 1}, {kWidthValue, 1024},
                    {kHeightValue, 768}, {kFormatValue, D3DFMT_X8R8G8B8}};
    for (const auto& e : expected) {
        const RawValue raw = ReadRaw(HKEY_CURRENT_USER, screen, e.name);
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(AsDword(raw), e.value);
    }

    // A second saver starts with none of these choices, so what it holds after loading came from
    // the registry.
    TestSaver fresh;
    GiveOneAdapter(fresh);
    RegistryKey key = RegistryKey::OpenSettings();
    fresh.LoadScreenSettings(key.Get());
    EXPECT_EQ(fresh.reverseOrder, 1);
    EXPECT_EQ(fresh.adapters[0]->leaveBlack, 1);
    EXPECT_EQ(fresh.adapters[0]->disableHardware, 1);
    EXPECT_EQ(fresh.adapters[0]->userWidth, 1024u);
    EXPECT_EQ(fresh.adapters[0]->userHeight, 768u);
    EXPECT_EQ(fresh.adapters[0]->userFormat, D3DFMT_X8R8G8B8);
}

TEST_F(SettingsTest, ApplicationUsesTheSettingsKeyAndItsTitle)
{
    // Cleared so that the path found after construction must have been set by the constructor.
    g_settingsKeyPath.clear();
    CSceneScreensaver app;
    EXPECT_EQ(app.registryPath, kSettingsKeyPath);
    EXPECT_EQ(g_settingsKeyPath, kSettingsKeyPath);
    EXPECT_STREQ(app.windowTitle, L"Lumenforge");
    EXPECT_EQ(app.useDepthBuffer, 1);
    EXPECT_EQ(g_app, &app);
    EXPECT_EQ(g_saver, &app);

    GiveOneAdapter(app);
    app.adapters[0]->userWidth = 800;
    app.SaveRegistrySettings();
    EXPECT_EQ(AsDword(ReadRaw(HKEY_CURRENT_USER, std::wstring(kSettingsKeyPath) + L"Screen 1", kWidthValue)), 800u);
    EXPECT_TRUE(Stored(kAllScreensSameValue).exists);
    for (const wchar_t* name : {L"Path", L"URL1", L"file_path"}) EXPECT_FALSE(Stored(name).exists);

    // Wiped so that the 800 below can only have come from the registry.
    app.adapters[0]->userWidth = 0;
    app.LoadSettings();
    EXPECT_EQ(app.adapters[0]->userWidth, 800u);
}

TEST_F(SettingsTest, CustomItemsAreStoredByType)
{
    CustomSettingItem items[5];
    const wchar_t* names[] = {L"check", L"text", L"none", L"text3", L"track"};
    // The type decides what is stored: 0 the low byte of the value, 4 the whole value, 1 and 3 the
    // text, and 2 nothing.
    const int32_t types[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        items[i].type = types[i];
        items[i].valueName = names[i];
        // Needs more than 8 bits to tell the two numeric types apart: 0x1FF is stored as 0xFF for
        // type 0 and as 0x1FF for type 4.
        items[i].value = 0x1FF;
        wcscpy(items[i].text, L"C://");
    }
    RegistryKey key = RegistryKey::OpenSettings();
    WriteCustomSettingItems(key.Get(), items, 5);
    EXPECT_EQ(AsDword(Stored(L"check")), 0xFFu);
    EXPECT_EQ(AsDword(Stored(L"track")), 0x1FFu);
    EXPECT_FALSE(Stored(L"none").exists);
    for (const wchar_t* name : {L"text", L"text3"}) {
        const RawValue text = Stored(name);
        EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
        // The whole fixed buffer is stored, not just the text. The check has to stop the test on a
        // short value because bytes up to index 517 are read below.
        ASSERT_EQ(text.data.size(), CustomSettingItem::kTextBytes);
        // Four characters and the terminator, 10 bytes.
        EXPECT_EQ(std::memcmp(text.data.data(), L"C://", 10), 0);
        EXPECT_EQ(text.data[516] | text.data[517], 0);
    }
}

}  // namespace
