// DS_UnderwaterFX: a wobble of the whole picture. Not a registered scene object: the
// underwater light embeds one, reads it with its own header and draws it over the
// composed slide.
//
// Stored form: "DS_UnderwaterFX", int32 version 1, uint32 amplitude, uint32 wave length
// (both read through their setters), then the DS_FX_Constructor part.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"

class DS_UnderwaterFX final : public DS_FX_Constructor {
public:
    DS_UnderwaterFX();
    DS_UnderwaterFX(const DS_UnderwaterFX& other) = default;
    // The DS_FX_Constructor copy, then both parameters (the embedding light's member).
    DS_UnderwaterFX& operator=(const DS_UnderwaterFX& other);

    void Write(DS_IOF_Virtual& archive) const override;
    // The own fields and the base part, after the class name and version.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // "frequency" = (aspect, 1) / wave length, "amplitude" (whatever the visibility),
    // "time" = clock x 0.08, then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> amplitude;
    UINTSclaleTo<float> waveLength;
};
