// The application playing the embedded demo scene in the test window: the splash on
// frame 1, the load on frame 2, the first slide from frame 3; a device reset mid-show
// that keeps the show going and stops the music for good; a missing document.
#include "HostTestSupport.h"

#include "audio/MusicPlayer.h"
#include "host/SceneScreensaver.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The application, in the test window on the real adapter, reading its back buffer at
// the end of each drawn frame.
class SceneApp : public CSceneScreensaver {
public:
    SceneApp()
    {
        instance = GetModuleHandleW(nullptr);
        mode = kModeTestWindow;
    }
    ~SceneApp()
    {
        if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
        TakeQuitMessage();
    }
    bool Start()
    {
        EnumerateMonitors();
        if (OpenSaverWindows() != S_OK) return false;
        direct3D.Reset(Direct3DCreate9(D3D_SDK_VERSION));
        return direct3D && EnumerateDevices() == S_OK;
    }
    HRESULT DrawUnit() override
    {
        const HRESULT result = CSceneScreensaver::DrawUnit();
        ++frame;
        if (probeFrames.count(frame) && currentDevice) {
            ComHolder<IDirect3DSurface9> back;
            currentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive());
            probes.emplace(frame, PixelProbe(currentDevice, back.Get()));
        }
        if (onFrame) onFrame(frame);
        return result;
    }

    int frame = 0;
    std::map<int, bool> probeFrames;
    std::map<int, PixelProbe> probes;
    std::function<void(int)> onFrame;
};

TEST(SceneApp, SplashThenLoadThenTheFirstSlide)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    app.probeFrames = {{1, true}, {3, true}};
    app.onFrame = [&](int frame) {
        if (frame == 3) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 0);
    ASSERT_EQ(app.probes.size(), 2u);
    const PixelProbe& splash = app.probes.at(1);
    const int cx = static_cast<int>(app.backBufferDesc.Width / 2), cy = static_cast<int>(app.backBufferDesc.Height / 2);
    EXPECT_TRUE(splash.Near(cx, cy, {255, 240, 192}, 40)) << "the ember's bright core";
    EXPECT_TRUE(splash.Near(4, 4, {0, 0, 0}, 4)) << "on black";
    // The first slide (dusk, placed by Fill): dark ridges at the bottom, sky at the top.
    const PixelProbe& slide = app.probes.at(3);
    EXPECT_TRUE(slide.Near(cx, static_cast<int>(app.backBufferDesc.Height) - 4, {0x1e, 0x16, 0x26}, 16));
    const Rgba top = slide.At(cx, 2);
    EXPECT_GT(top.b, top.r) << "the evening sky is blue at the top";
}

TEST(SceneApp, AResetMidShowKeepsItGoingAndStopsTheMusic)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    InitMusicGraph(app.mainWindow);
    app.probeFrames = {{20, true}};
    app.onFrame = [&](int frame) {
        if (frame == 10) app.RequestDeviceReset();
        if (frame == 20) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 0) << "the reset succeeded: nothing of the scene blocked it";
    EXPECT_FALSE(g_musicGraph.Exists()) << "the music stops for the rest of the run";
    ASSERT_EQ(app.probes.count(20), 1u);
    const int cx = static_cast<int>(app.backBufferDesc.Width / 2);
    EXPECT_TRUE(app.probes.at(20).Near(cx, static_cast<int>(app.backBufferDesc.Height) - 4, {0x1e, 0x16, 0x26}, 16))
        << "the slide is still drawn after the reset";
}

}  // namespace
