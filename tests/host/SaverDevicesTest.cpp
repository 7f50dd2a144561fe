// Monitors, adapters and render units against the real Wine adapter and against
// injected adapters, monitors and modes (InjectedDirect3D): enumeration, acceptance,
// the render adapter, full-screen and windowed units, the mode step-down and its save.
#include "HostTestSupport.h"
#include "InjectedDirect3D.h"

#include "host/SceneScreensaver.h"
#include "host/Settings.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A second monitor that Wine does not have: a handle no monitor function knows, right
// of the real one.
const HMONITOR kInjectedMonitor = reinterpret_cast<HMONITOR>(static_cast<INT_PTR>(0x4242));
// AdapterOn gives this identifier to each adapter it makes; the step-down test expects to read the
// same value back from the registry.
constexpr GUID kInjectedId = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
// The trailing backslash matters: the tests look for a monitor's key at this path with "Screen 1"
// appended directly.
const wchar_t kTestKeyPath[] = L"Software\\Brindlecove\\LumenforgeDeviceTests\\";

// Gives a braced list a type, so that sizes can be written in place as arguments and in the case
// tables.
std::vector<SIZE> Sizes(std::initializer_list<SIZE> sizes)
{
    return sizes;
}

// Monitor records as EnumerateMonitors makes them, plus `extra` injected ones.
void SetMonitors(CD3DScreensaver& saver, int extra)
{
    saver.EnumerateMonitors();
    // A failed ASSERT leaves just this helper; the calling test carries on after it.
    ASSERT_GE(saver.monitorCount, 1u);
    // Drops whatever real monitors follow the first, so the count is 1 + extra on any machine.
    saver.monitorCount = 1;
    for (int i = 0; i < extra; ++i) {
        // The new record goes in the slot just past the used ones; `extra` must leave room in the
        // monitors array.
        MonitorRecord& record = saver.monitors[saver.monitorCount++];
        record = MonitorRecord{};
        // The injected monitors line up to the right, assuming a real one 1024 wide: the first
        // spans 1024 to 2048, the next 2048 to 3072.
        const LONG left = 1024 * (i + 1);
        record.rect = RECT{left, 0, left + 1024, 768};
        record.monitor = reinterpret_cast<HMONITOR>(reinterpret_cast<INT_PTR>(kInjectedMonitor) + i);
    }
}

ComHolder<IDirect3D9> RealDirect3D()
{
    // The holder takes over the reference that Direct3DCreate9 returns. It is empty if Direct3D
    // could not be created.
    return ComHolder<IDirect3D9>(Direct3DCreate9(D3D_SDK_VERSION));
}

// Gives the saver the injected adapters over the real Direct3D and enumerates them;
// answers the injected object (owned by the saver).
InjectedDirect3D* Inject(CD3DScreensaver& saver, std::vector<InjectedAdapter> adapters)
{
    // This holder lets go at the end of the function; the injected object keeps the real one alive
    // through its own reference.
    ComHolder<IDirect3D9> real = RealDirect3D();
    auto* injected = new InjectedDirect3D(real.Get(), std::move(adapters));
    // The saver takes over the first reference, so a test must not release the returned pointer,
    // nor use it once Release3DEnvironment has emptied direct3D.
    saver.direct3D.Reset(injected);
    EXPECT_EQ(saver.EnumerateDevices(), S_OK);
    return injected;
}

InjectedAdapter AdapterOn(HMONITOR monitor, std::vector<SIZE> modes)
{
    // What is not set here keeps its default: hardware with transform and lighting, no software
    // device, and a 1024 x 768 desktop. Tests change these before Inject, because the adapter is
    // copied there.
    InjectedAdapter adapter;
    adapter.monitor = monitor;
    adapter.modes = std::move(modes);
    adapter.id = kInjectedId;
    return adapter;
}

std::vector<SIZE> ModeSizes(const DeviceRecord& device)
{
    std::vector<SIZE> sizes;
    // Just the first modeCount entries of the fixed array are in use.
    for (uint32_t i = 0; i < device.modeCount; ++i)
        sizes.push_back(SIZE{static_cast<LONG>(device.modes[i].width), static_cast<LONG>(device.modes[i].height)});
    return sizes;
}

bool SameSizes(const std::vector<SIZE>& a, const std::vector<SIZE>& b)
{
    // Order counts as well as content, so this also checks the sorting.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].cx != b[i].cx || a[i].cy != b[i].cy) return false;
    return true;
}

std::string Describe(const std::vector<SIZE>& sizes)
{
    std::string text;
    for (const SIZE& s : sizes) text += std::to_string(s.cx) + "x" + std::to_string(s.cy) + " ";
    return text;
}

// Full screen over the real monitor (and `extra` injected ones), its windows open.
void OpenFullScreen(TestSaver& saver, int extra = 0)
{
    // The mode and the monitor records come before the windows: opening them in this mode gives
    // each monitor record its window. Adapters are injected afterwards by the caller.
    saver.mode = kModeFullScreen;
    SetMonitors(saver, extra);
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
}

class RegistryCleanup {
public:
    // Works from the destructor so that the key also goes when an ASSERT ends the test early.
    // Declared before the saver, it is destroyed after it and removes what the saver wrote until
    // its end.
    ~RegistryCleanup() { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKeyPath); }
};

// [enumeration] -------------------------------------------------------------
TEST(Enumeration, TheRealAdapterRendersWithSortedModes)
{
    TestSaver saver;
    // Set before the enumeration, which picks a depth format along with each mode; the loop below
    // expects D16.
    saver.useDepthBuffer = 1;
    saver.EnumerateMonitors();
    saver.direct3D = RealDirect3D();
    ASSERT_TRUE(saver.direct3D);
    ASSERT_EQ(saver.EnumerateDevices(), S_OK);
    ASSERT_EQ(saver.adapterCount, 1u);
    const AdapterRecord& adapter = *saver.adapters[0];
    EXPECT_EQ(saver.monitors[0].adapterIndex, 0);
    EXPECT_EQ(adapter.monitorIndex, 0);
    EXPECT_EQ(adapter.desktopMode.Width, 1024u);
    EXPECT_TRUE(adapter.hasHardware && adapter.hasCompatibleHardware);
    ASSERT_GE(adapter.deviceCount, 1u);
    const DeviceRecord& hal = adapter.devices[0];
    EXPECT_EQ(hal.type, D3DDEVTYPE_HAL);
    EXPECT_STREQ(hal.name, L"HAL");
    EXPECT_EQ(hal.canWindow, 1);
    ASSERT_GE(hal.modeCount, 1u);
    for (uint32_t i = 0; i < hal.modeCount; ++i) {
        const DisplayModeRecord& m = hal.modes[i];
        EXPECT_EQ(m.format, D3DFMT_X8R8G8B8);
        EXPECT_GE(m.width, 640u);
        EXPECT_GE(m.height, 400u);
        EXPECT_EQ(m.depthStencilFormat, D3DFMT_D16);
        if (i > 0) {
            // The records hold no refresh rate, so 0 stands in on both sides. Demanding strictly
            // less than zero rules out duplicates as well as a wrong order.
            const D3DDISPLAYMODE a{hal.modes[i - 1].width, hal.modes[i - 1].height, 0, hal.modes[i - 1].format};
            const D3DDISPLAYMODE b{m.width, m.height, 0, m.format};
            EXPECT_LT(CompareDisplayModes(a, b), 0) << Describe(ModeSizes(hal));
        }
    }
    EXPECT_EQ(saver.PickRenderAdapter(), 0);
}

TEST(Enumeration, ModesAreFilteredFoldedSortedAndCapped)
{
    TestSaver saver;
    SetMonitors(saver, 0);
    std::vector<SIZE> many;
    // 160 different widths from 640 to 799, already sorted, to overrun the limit of
    // kMaxDisplayModes.
    for (LONG w = 640; w < 640 + 160; ++w) many.push_back(SIZE{w, 480});
    Inject(saver, {AdapterOn(saver.monitors[0].monitor,
                             Sizes({{800, 600}, {640, 480}, {320, 240}, {640, 400}, {800, 600}, {1024, 768},
                                    {600, 480}, {1024, 384}})),
                   AdapterOn(nullptr, many)});
    ASSERT_EQ(saver.adapterCount, 2u);
    const DeviceRecord& device = saver.adapters[0]->devices[0];
    // 320 x 240 and 600 x 480 are narrower than 640, 1024 x 384 is lower than 400, and the second
    // 800 x 600 is folded into the first. Four sizes remain, in ascending order.
    EXPECT_TRUE(SameSizes(ModeSizes(device), Sizes({{640, 400}, {640, 480}, {800, 600}, {1024, 768}})))
        << Describe(ModeSizes(device));
    // The starting choice is this mode although the desktop's 1024 x 768 is in the list too; the
    // desktop's size comes into play when the unit is built.
    EXPECT_EQ(device.currentMode, 1u);  // 640 x 480
    EXPECT_EQ(saver.adapters[1]->devices[0].modeCount, kMaxDisplayModes);
    // The first kMaxDisplayModes widths survive, so the last one kept is 640 + kMaxDisplayModes -
    // 1.
    EXPECT_EQ(saver.adapters[1]->devices[0].modes[kMaxDisplayModes - 1].width, 640u + kMaxDisplayModes - 1);
    // This adapter's null monitor handle matches no record, which leaves it without a monitor.
    EXPECT_EQ(saver.adapters[1]->monitorIndex, -1);

    // Format descending among equal sizes (R5G6B5 is 23, X8R8G8B8 22).
    EXPECT_LT(CompareDisplayModes({640, 480, 0, D3DFMT_R5G6B5}, {640, 480, 0, D3DFMT_X8R8G8B8}), 0);
    // Size decides before format, and the line below shows that the refresh rate plays no part: 60
    // and 75 Hz compare as equal.
    EXPECT_LT(CompareDisplayModes({640, 480, 0, D3DFMT_X8R8G8B8}, {800, 600, 0, D3DFMT_X8R8G8B8}), 0);
    EXPECT_EQ(CompareDisplayModes({640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_X8R8G8B8}), 0);
}

// Hardware renders on the first monitor that has it; otherwise the last software one.
TEST(Enumeration, TheRenderAdapterIsTheFirstHardwareOrTheLastSoftware)
{
    struct Case {
        const char* name;
        bool firstHardware, firstSoftware, secondHardware, secondSoftware;
        int32_t expected;
    };
    // In the second row hardware on the later monitor beats software on the earlier one; in the
    // third there is no hardware, so the last software adapter wins. With no device type at all
    // the answer is -1.
    const Case cases[] = {
        {"both hardware", true, false, true, false, 0},
        {"software then hardware", false, true, true, false, 1},
        {"both software", false, true, false, true, 1},
        {"software then nothing", false, true, false, false, 0},
        {"nothing", false, false, false, false, -1},
    };
    for (const Case& c : cases) {
        TestSaver saver;
        // One injected monitor beside the real one, so that each of the two adapters has a monitor
        // to belong to.
        SetMonitors(saver, 1);
        const std::vector<SIZE> modes = Sizes({{640, 480}, {1024, 768}});
        InjectedAdapter first = AdapterOn(saver.monitors[0].monitor, modes);
        InjectedAdapter second = AdapterOn(saver.monitors[1].monitor, modes);
        first.hardware = c.firstHardware;
        first.software = c.firstSoftware;
        second.hardware = c.secondHardware;
        second.software = c.secondSoftware;
        Inject(saver, {first, second});
        EXPECT_EQ(saver.PickRenderAdapter(), c.expected) << c.name;
        EXPECT_EQ(saver.adapters[0]->hasCompatibleSoftware, c.firstSoftware ? 1 : 0) << c.name;
    }
}

// The application takes devices with bump-environment mapping on V8U8 textures.
TEST(Acceptance, TheApplicationNeedsBumpMappingWithV8U8)
{
    // The path is put back once the application's constructor has run, so that whatever it sets
    // there does not reach this test or later ones.
    const std::wstring savedPath = g_settingsKeyPath;
    CSceneScreensaver app;
    g_settingsKeyPath = savedPath;
    app.direct3D = RealDirect3D();
    D3DCAPS9 caps{};
    ASSERT_EQ(app.direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(app.AcceptDevice(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), S_OK);
    // One bit is all that differs from the accepted caps, so the refusal can come from nothing
    // else.
    D3DCAPS9 withoutBump = caps;
    withoutBump.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP;
    EXPECT_EQ(app.AcceptDevice(withoutBump, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
}

// [step-down] ---------------------------------------------------------------
TEST(StepDown, NextLowerAreaFirstInListOrder)
{
    struct Case {
        std::vector<SIZE> modes;
        uint32_t start;
        std::vector<uint32_t> steps;  // modes chosen one after another, then no lower one
    };
    // In the second row 1600 x 900 steps to index 1, since 960 x 960 and 1280 x 720 both have
    // 921'600 pixels and the earlier one wins. Index 2 is then not strictly lower, so the next
    // step goes straight to 640 x 480.
    const Case cases[] = {
        {Sizes({{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}), 3, {2, 1, 0}},
        {Sizes({{640, 480}, {960, 960}, {1280, 720}, {1600, 900}}), 3, {1, 0}},  // 960x960 = 1280x720
        {Sizes({{640, 480}}), 0, {}},
    };
    for (const Case& c : cases) {
        DeviceRecord device;
        for (const SIZE& s : c.modes)
            device.modes[device.modeCount++] =
                DisplayModeRecord{static_cast<uint32_t>(s.cx), static_cast<uint32_t>(s.cy), D3DFMT_X8R8G8B8, 0, D3DFMT_D16};
        // StepDownDisplayMode works from currentMode and moves it, so each pass of the loop below
        // starts where the last one ended.
        device.currentMode = c.start;
        for (uint32_t expected : c.steps) {
            ASSERT_TRUE(CD3DScreensaver::StepDownDisplayMode(device)) << Describe(c.modes);
            EXPECT_EQ(device.currentMode, expected) << Describe(c.modes);
        }
        // At the smallest area the answer is false, which tells the caller that there is nothing
        // left to try.
        EXPECT_FALSE(CD3DScreensaver::StepDownDisplayMode(device)) << Describe(c.modes);
    }
}

// [full screen] -------------------------------------------------------------
// Two monitors, both with hardware: only the first renders; the other keeps its black
// window over its own rectangle.
TEST(FullScreenUnits, OneMonitorRendersTheOtherStaysBlack)
{
    TestSaver saver;
    OpenFullScreen(saver, 1);
    // The adapters are listed in the opposite order to the monitors, so adapter and monitor
    // numbers differ and a mix-up of the two would show.
    Inject(saver, {AdapterOn(saver.monitors[1].monitor, Sizes({{640, 480}, {1024, 768}})),
                   AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}, {1024, 768}}))});
    // The answer is an adapter number, but monitors are searched in their own order: monitor 0
    // belongs to adapter 1.
    ASSERT_EQ(saver.PickRenderAdapter(), 1);
    EXPECT_EQ(saver.Build3DEnvironment(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    ASSERT_EQ(saver.unitCount, 1u);
    const RenderUnit& unit = saver.units[0];
    EXPECT_EQ(unit.adapterIndex, 1u);
    EXPECT_EQ(unit.monitorIndex, 0u);
    EXPECT_TRUE(unit.device);
    EXPECT_EQ(unit.created, 1);
    EXPECT_EQ(unit.ready, 1);
    EXPECT_FALSE(unit.presentParameters.Windowed);
    EXPECT_EQ(unit.presentParameters.BackBufferWidth, 1024u);  // the desktop's size
    // A full-screen device presents in the window of its own monitor, here the first one.
    EXPECT_EQ(unit.presentParameters.hDeviceWindow, saver.monitors[0].window);
    EXPECT_EQ(saver.adapters[0]->leaveBlack, 1);
    EXPECT_EQ(saver.adapters[1]->leaveBlack, 0);
    // The drawing area is the rendering monitor's rectangle alone, not the two monitors together.
    EXPECT_TRUE(EqualRect(&saver.renderRect, &saver.monitors[0].rect));
    EXPECT_EQ(saver.backBufferDesc.Width, 1024u);
    // The text names the device type, the vertex processing and the adapter. It says pure because
    // the injected adapter left the real HAL's transform and pure device bits in place.
    EXPECT_STREQ(unit.deviceStatsText, L"HAL (pure hw vp): Injected adapter");

    HWND black = saver.monitors[1].window;
    ASSERT_TRUE(IsWindow(black));
    EXPECT_TRUE(IsWindowVisible(black));
    EXPECT_TRUE(GetWindowLongW(black, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rect{};
    GetWindowRect(black, &rect);
    EXPECT_TRUE(EqualRect(&rect, &saver.monitors[1].rect));
    saver.Render3DEnvironment();
    // Empties the unit list and lets go of Direct3D, so `unit` must not be read after this.
    saver.Release3DEnvironment();
    EXPECT_EQ(saver.unitCount, 0u);
    EXPECT_FALSE(saver.direct3D);
}

// A software device starts in the widest of the lowest modes that are not 400 high,
// with software vertex processing.
TEST(FullScreenUnits, SoftwareDeviceStartsInTheWidestLowMode)
{
    TestSaver saver;
    OpenFullScreen(saver);
    // Without the 400-high mode the lowest height is 480, shared by 640 and 720 wide; the wider
    // one is expected.
    InjectedAdapter adapter = AdapterOn(saver.monitors[0].monitor, Sizes({{640, 400}, {640, 480}, {720, 480}, {800, 600}}));
    adapter.hardware = false;
    adapter.software = true;
    // Clears the transform bit in the reported caps, which leaves software vertex processing as
    // the expected behaviour.
    adapter.hardwareTransform = false;
    InjectedDirect3D* injected = Inject(saver, {adapter});
    // The result is left unchecked: the real adapter may refuse 720 x 480, and the test is about
    // the first request alone.
    saver.Build3DEnvironment();
    // Stops the test here, as front() must not be called on an empty vector.
    ASSERT_FALSE(injected->creations.empty());
    const CreationRequest& first = injected->creations.front();
    EXPECT_EQ(first.type, D3DDEVTYPE_SW);
    EXPECT_EQ(first.behaviour, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_EQ(first.parameters.BackBufferWidth, 720u);
    EXPECT_EQ(first.parameters.BackBufferHeight, 480u);
    EXPECT_EQ(first.parameters.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
}

// The desktop's mode is one the real adapter cannot take: the unit steps down to the
// next mode that works, and that mode is saved for the monitor.
TEST(FullScreenUnits, AFailedModeStepsDownAndTheChosenModeIsSaved)
{
    RegistryCleanup cleanup;
    TestSaver saver;
    saver.registryPath = kTestKeyPath;
    OpenFullScreen(saver);
    InjectedAdapter adapter =
        AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}, {800, 600}, {1024, 768}, {4000, 3000}}));
    // The desktop is set to the oversized listed mode so that the unit starts there and has to
    // step down.
    adapter.desktop.Width = 4000;
    adapter.desktop.Height = 3000;
    InjectedDirect3D* injected = Inject(saver, {adapter});
    saver.Build3DEnvironment();
    EXPECT_EQ(saver.errorMode, 0);
    ASSERT_EQ(saver.unitCount, 1u);
    ASSERT_GE(injected->creations.size(), 2u);
    EXPECT_EQ(injected->creations[0].parameters.BackBufferWidth, 4000u);
    EXPECT_TRUE(FAILED(injected->creations[0].result));
    // From 4000 x 3000 the next lower area in the list is 1024 x 768.
    EXPECT_EQ(injected->creations[1].parameters.BackBufferWidth, 1024u);
    // More than two attempts are allowed, since the real adapter decides which size works; the
    // last request must be the one that succeeded.
    EXPECT_EQ(injected->creations.back().result, D3D_OK);
    const AdapterRecord& record = *saver.adapters[0];
    // The size that worked is also kept in the adapter record as the user's choice, and the
    // registry values below must agree with it.
    EXPECT_EQ(record.userWidth, injected->creations.back().parameters.BackBufferWidth);

    // Keys count monitors from 1, so the first monitor is "Screen 1".
    RegistryKey screen = RegistryKey::OpenForReading(HKEY_CURRENT_USER, std::wstring(kTestKeyPath) + L"Screen 1");
    ASSERT_TRUE(screen);
    DWORD width = 0, height = 0, format = 0;
    GUID id{};
    EXPECT_TRUE(ReadDwordValue(screen.Get(), kWidthValue, width));
    EXPECT_TRUE(ReadDwordValue(screen.Get(), kHeightValue, height));
    EXPECT_TRUE(ReadDwordValue(screen.Get(), kFormatValue, format));
    EXPECT_TRUE(ReadGuidValue(screen.Get(), kAdapterIdValue, id));
    EXPECT_EQ(width, record.userWidth);
    EXPECT_EQ(height, record.userHeight);
    EXPECT_EQ(format, static_cast<DWORD>(D3DFMT_X8R8G8B8));
    EXPECT_TRUE(IsEqualGUID(id, kInjectedId));
}

// The user's mode wins when listed; a device made without stepping down saves nothing.
TEST(FullScreenUnits, TheUsersModeIsTakenAndNotSavedAgain)
{
    RegistryCleanup cleanup;
    TestSaver saver;
    saver.registryPath = kTestKeyPath;
    OpenFullScreen(saver);
    // Xvfb's one real mode is 1024 x 768: the desktop claims another, the user chose it.
    InjectedAdapter adapter = AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}, {800, 600}, {1024, 768}}));
    adapter.desktop.Width = 800;
    adapter.desktop.Height = 600;
    // The adapter keeps a bare pointer to this text, so the string must live as long as the
    // injected object is asked for its identifier.
    const std::string longDescription(511, 'd');
    adapter.description = longDescription.c_str();
    InjectedDirect3D* injected = Inject(saver, {adapter});
    AdapterRecord& record = *saver.adapters[0];
    // Written after Inject, because the enumeration is what makes the adapter record.
    record.userWidth = 1024;
    record.userHeight = 768;
    record.userFormat = D3DFMT_X8R8G8B8;
    saver.Build3DEnvironment();
    ASSERT_FALSE(injected->creations.empty());
    // The desktop says 800 x 600, so a first request of 1024 proves that the user's mode came
    // before it.
    EXPECT_EQ(injected->creations[0].parameters.BackBufferWidth, 1024u);
    // The first attempt worked, so there was no step-down and the key must not exist.
    EXPECT_FALSE(RegistryKey::OpenForReading(HKEY_CURRENT_USER, std::wstring(kTestKeyPath) + L"Screen 1"));
    // A 511-character adapter description is cut to the unit's 90-character text.
    ASSERT_EQ(saver.unitCount, 1u);
    const std::wstring stats = saver.units[0].deviceStatsText;
    // 89 characters and the closing null fill the 90: the prefix takes 18 of them and 71 letters
    // of the description follow.
    EXPECT_EQ(stats.size(), 89u);
    EXPECT_EQ(stats.rfind(L"HAL (pure hw vp): ddd", 0), 0u) << Narrow(stats);
}

// Hardware the user disabled, with no software device: the monitor is left black,
// without a device and without an error.
TEST(FullScreenUnits, DisabledHardwareWithoutSoftwareIsLeftBlack)
{
    TestSaver saver;
    OpenFullScreen(saver);
    InjectedDirect3D* injected = Inject(saver, {AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}, {1024, 768}}))});
    // Set between the enumeration that makes the record and the build that reads it.
    saver.adapters[0]->disableHardware = 1;
    EXPECT_EQ(saver.Build3DEnvironment(), S_OK);
    EXPECT_EQ(saver.adapters[0]->leaveBlack, 1);
    EXPECT_EQ(saver.unitCount, 0u);
    // The disabled adapter is passed over before a device is asked for, so not even a failed
    // request is recorded.
    EXPECT_TRUE(injected->creations.empty());
    EXPECT_EQ(saver.errorMode, 0);
}

// No mode takes a device: error mode with "Could not create the Direct3D device."
TEST(FullScreenUnits, NoWorkingModeEntersErrorMode)
{
    TestSaver saver;
    OpenFullScreen(saver);
    // Both sizes are beyond the real adapter. The unit tries 4000 x 3000, steps down to 3000 x
    // 2000 and has nothing lower, which makes exactly two requests.
    InjectedAdapter adapter = AdapterOn(saver.monitors[0].monitor, Sizes({{3000, 2000}, {4000, 3000}}));
    adapter.desktop.Width = 4000;
    adapter.desktop.Height = 3000;
    InjectedDirect3D* injected = Inject(saver, {adapter});
    // The build reports success even though no device exists; the failure shows in errorMode and
    // errorCode instead.
    EXPECT_EQ(saver.Build3DEnvironment(), S_OK);
    EXPECT_EQ(injected->creations.size(), 2u);
    EXPECT_EQ(saver.errorMode, 1);
    EXPECT_EQ(saver.errorCode, kErrCreateDeviceFailed);
    EXPECT_EQ(saver.unitCount, 0u);
}

// [windowed] ----------------------------------------------------------------
// A saver whose frames are one colour, for reading the back buffer.
class ColourSaver : public TestSaver {
public:
    HRESULT DrawUnit() override
    {
        ++draws;
        // With no rectangles given, Clear fills the whole target, so any pixel of the back buffer
        // can be checked. Depth is not touched.
        if (currentDevice) currentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 40, 10), 1.0f, 0);
        return S_OK;
    }
    int draws = 0;
};

// Builds the device on the real adapter, renders three frames and reads the back buffer. The
// caller must have set the mode and opened the window first, since the device takes its size from
// that window.
void ExpectColourFrames(ColourSaver& saver, LONG width, LONG height)
{
    saver.EnumerateMonitors();
    saver.direct3D = RealDirect3D();
    ASSERT_EQ(saver.EnumerateDevices(), S_OK);
    EXPECT_EQ(saver.Build3DEnvironment(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    ASSERT_EQ(saver.unitCount, 1u);
    const RenderUnit& unit = saver.units[0];
    EXPECT_TRUE(unit.presentParameters.Windowed);
    EXPECT_EQ(unit.presentParameters.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(saver.windowed, 1);
    EXPECT_EQ(saver.backBufferDesc.Width, static_cast<UINT>(width));
    EXPECT_EQ(saver.backBufferDesc.Height, static_cast<UINT>(height));
    // Each call must draw the one unit exactly once, which the draw counter confirms.
    for (int i = 0; i < 3; ++i) saver.Render3DEnvironment();
    EXPECT_EQ(saver.draws, 3);
    // A copied swap keeps the back buffer: the frame shows what was drawn.
    ComHolder<IDirect3DSurface9> back;
    ASSERT_EQ(unit.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive()), D3D_OK);
    PixelProbe probe(unit.device.Get(), back.Get());
    ASSERT_TRUE(probe.Valid());
    // The centre and the last pixel are probed, for 600 x 400 (300, 200) and (599, 399), so that a
    // back buffer filled just in part would fail.
    EXPECT_TRUE(probe.Near(width / 2, height / 2, Rgba{200, 40, 10, 255}));
    EXPECT_TRUE(probe.Near(width - 1, height - 1, Rgba{200, 40, 10, 255}));
}

TEST(WindowedUnits, TheTestWindowGetsADeviceOfItsClientArea)
{
    ColourSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    ExpectColourFrames(saver, 600, 400);
}

TEST(WindowedUnits, ThePreviewGetsADeviceInItsChildWindow)
{
    HWND parent = CreatePlainWindow(152, 112);
    // The inner block ends the saver, and with it the child window and device, before the parent
    // is destroyed.
    ASSERT_NE(parent, nullptr);
    {
        ColourSaver saver;
        saver.mode = kModePreview;
        saver.parentWindow = parent;
        ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
        ExpectColourFrames(saver, 152, 112);
        // The device must present in the saver's own child window, not in the parent it was given.
        EXPECT_EQ(saver.units[0].presentParameters.hDeviceWindow, saver.mainWindow);
    }
    DestroyWindow(parent);
}

// A test window whose adapter has no device type: "Could not create the Direct3D device."
TEST(WindowedUnits, NoRenderAdapterEntersErrorMode)
{
    TestSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    // Rebuilding the monitor records after the window was opened leaves them without it, so the
    // main window is entered by hand on the next line.
    SetMonitors(saver, 0);
    saver.monitors[0].window = saver.mainWindow;
    InjectedAdapter adapter = AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}}));
    // Software is off by default, so this leaves the adapter with no device type and the search
    // for a render adapter finds none.
    adapter.hardware = false;
    Inject(saver, {adapter});
    EXPECT_EQ(saver.Build3DEnvironment(), S_OK);
    EXPECT_EQ(saver.errorMode, 1);
    EXPECT_EQ(saver.errorCode, kErrCreateDeviceFailed);
    EXPECT_EQ(saver.unitCount, 0u);
}

// A windowed unit that cannot be made, or whose application set-up fails, enters
// error mode: "No preview available" in the preview, the device message in the test
// window, and 0x8200000D (message 2100) for a failed set-up.
class SetupSaver : public TestSaver {
public:
    // The two set-up steps answer whatever the test chose, so either can fail while the device
    // itself is created normally.
    HRESULT OnDeviceCreated() override { return createdResult; }
    HRESULT OnDeviceReady() override { return readyResult; }
    HRESULT createdResult = S_OK, readyResult = S_OK;
};

TEST(WindowedUnits, FailuresEnterErrorModeWithTheirCodes)
{
    struct Case {
        const char* name;
        SaverMode mode;
        bool creationFails;
        HRESULT createdResult, readyResult;
        HRESULT expectedCode;
        uint32_t expectedUnits;
        int32_t created, ready;
    };
    // The first two rows differ in mode alone and so show that the code depends on it. In the last
    // two the device exists and its unit stays in the list: a failed first step leaves both flags
    // 0, while a failed second step leaves created at 1 and ready at 0.
    const Case cases[] = {
        {"preview, no device", kModePreview, true, S_OK, S_OK, kErrNoPreview, 0, 0, 0},
        {"test window, no device", kModeTestWindow, true, S_OK, S_OK, kErrCreateDeviceFailed, 0, 0, 0},
        {"created step fails", kModeTestWindow, false, E_FAIL, S_OK, kErrDeviceSetupFailed, 1, 0, 0},
        {"ready step fails", kModeTestWindow, false, S_OK, E_FAIL, kErrDeviceSetupFailed, 1, 1, 0},
    };
    HWND parent = CreatePlainWindow(152, 112);
    ASSERT_NE(parent, nullptr);
    for (const Case& c : cases) {
        SetupSaver saver;
        saver.mode = c.mode;
        saver.parentWindow = parent;
        saver.createdResult = c.createdResult;
        saver.readyResult = c.readyResult;
        ASSERT_EQ(saver.OpenSaverWindows(), S_OK) << c.name;
        SetMonitors(saver, 0);
        saver.monitors[0].window = saver.mainWindow;
        InjectedAdapter adapter = AdapterOn(saver.monitors[0].monitor, Sizes({{640, 480}, {1024, 768}}));
        // Refuses creation inside the injected object, so these rows do not depend on what the
        // real adapter can do.
        adapter.creationFails = c.creationFails;
        Inject(saver, {adapter});
        EXPECT_EQ(saver.Build3DEnvironment(), S_OK) << c.name;
        EXPECT_EQ(saver.errorMode, 1) << c.name;
        EXPECT_EQ(saver.errorCode, c.expectedCode) << c.name;
        ASSERT_EQ(saver.unitCount, c.expectedUnits) << c.name;
        // With no unit expected there is no entry whose flags could be compared.
        if (c.expectedUnits) {
            EXPECT_EQ(saver.units[0].created, c.created) << c.name;
            EXPECT_EQ(saver.units[0].ready, c.ready) << c.name;
        }
        // Released in each round, also after a failed set-up, so that no device outlives its case
        // or the shared parent window.
        saver.Release3DEnvironment();
    }
    DestroyWindow(parent);
}

}  // namespace
