// Program entry: starts GDI+, makes the application and runs the mode the command line
// asks for.
#include "host/SceneScreensaver.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // GDI+ stays started for the life of the process.
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    CSceneScreensaver app;
    const HRESULT prepared = app.Prepare(instance);
    if (FAILED(prepared)) {
        app.DisplayErrorMsg(prepared);
        return 0;
    }
    return app.Run();
}
