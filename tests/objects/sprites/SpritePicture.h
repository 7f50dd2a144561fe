// Sets the published picture size for the life of the scope and restores it after:
// the sprite controllers read their pixel edges from it.
#pragma once

#include "render/View2D.h"

#include <cstdint>

class PictureSizeScope {
public:
    PictureSizeScope(uint32_t width, uint32_t height) : saved_(g_picturePlacement)
    {
        g_picturePlacement.pictureWidth = width;
        g_picturePlacement.pictureHeight = height;
    }
    ~PictureSizeScope() { g_picturePlacement = saved_; }
    PictureSizeScope(const PictureSizeScope&) = delete;
    PictureSizeScope& operator=(const PictureSizeScope&) = delete;

private:
    PicturePlacement saved_;
};
