// A rectangle of the screen an object covers, in viewport pixels.
#pragma once

struct ScreenRegion {
    float x = 0, y = 0, width = 0, height = 0;
};
