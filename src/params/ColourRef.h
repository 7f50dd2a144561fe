// Colour settings (SmartCOLORREF) hold a Windows COLORREF, 0x00BBGGRR; the device takes
// a D3DCOLOR, 0xAARRGGBB. One conversion for every class that draws such a colour.
#pragma once

#include <cstdint>

// The colour bits of a D3DCOLOR, 0x00RRGGBB, of COLORREF `colourRef` (red and blue swap).
inline uint32_t RgbOfColourRef(unsigned long colourRef)
{
    const uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}
