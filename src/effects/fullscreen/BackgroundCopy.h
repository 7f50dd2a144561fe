// DS_BackgroundCopy: the picture behind the object, shifted by a fixed offset in
// picture pixels; a flag adds one whole picture along its axis, which the effect's
// mirrored addressing turns into a mirrored copy.
//
// Stored form: "DS_BackgroundCopy", int32 version 1, the shift rectangle (six int32:
// left, right, top, bottom, extra 1 = x shift, extra 2 = y shift), int32 y flag, int32
// x flag, all read directly, then the DS_FX_Constructor part.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"

class DS_BackgroundCopy final : public DS_FX_Constructor {
public:
    DS_BackgroundCopy();
    DS_BackgroundCopy(const DS_BackgroundCopy& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // "offset" = (x shift / picture width [+ 1], y shift / picture height [+ 1]).
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    MediaRectangle shift;  // only the extras are used; the edges are kept for saving
    MediaParamT<int> yFlag;
    MediaParamT<int> xFlag;
};
