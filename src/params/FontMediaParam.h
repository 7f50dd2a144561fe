// A font description kept with text objects for the authoring side; the player draws
// ready-made text textures and never builds a font from it. The face name is kept in
// full: whoever copies it into a LOGFONTW face (32 units) truncates it there.
#pragma once

#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <cstdint>

class FontMediaParam : public MediaParam {
public:
    FontMediaParam();

    // int32 height, uint32 weight, int32 third integer, string face name; read
    // directly. Answers whether all four were read (a stored empty face keeps the face).
    void Write(DS_IOF_Virtual& archive) const;
    bool Read(DS_IOF_Virtual& archive);

    int32_t height;
    uint32_t weight;
    int32_t third;  // stored with the font, unused by playback
    ds_string faceName;
};
