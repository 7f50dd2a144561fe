// A colour edited as hue (degrees), saturation and brightness (percent), kept as the
// red, green, blue, alpha floats they give. The object observes its three parameters
// (after each one's undo control): changing one through its setter recomputes the
// colour. Reading a document stores the colour as read, even where it disagrees with
// H, S and B, until a component is set or the object is copied or assigned.
#pragma once

#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <d3dx9math.h>

class SmartColorHSB final : public MediaControl {
public:
    // H = S = B = 0: black, alpha 1.
    SmartColorHSB();
    // Fresh parameters with the source's H, S and B; the colour is computed from them
    // (the source's stored colour is not copied).
    SmartColorHSB(const SmartColorHSB& other);
    SmartColorHSB& operator=(const SmartColorHSB& other);
    ~SmartColorHSB() override;

    // Assigns the three values (each re-caching only its undo control), then computes
    // the colour once.
    void SetHSB(unsigned int h, unsigned int s, unsigned int b);

    // Hue-saturation-brightness to colour; alpha is always 1. Hues of 360 and more use
    // the last sector with their own fraction; values above 100 % are not clamped.
    void OnChange(MediaControl* sender) override;

    // uint32 H, S, B, then float red, green, blue, alpha; read directly (the colour is
    // not recomputed; a non-finite channel keeps its value). Answers whether all seven
    // values were read.
    void Write(DS_IOF_Virtual& archive) const;
    bool Read(DS_IOF_Virtual& archive);

    // (red, green, blue, alpha), 0..1 for settings within range.
    const D3DXCOLOR& Colour() const { return colour_; }

    MediaParamT<unsigned int> hue;
    MediaParamT<unsigned int> saturation;
    MediaParamT<unsigned int> brightness;

private:
    void ObserveComponents();

    D3DXCOLOR colour_;
};
