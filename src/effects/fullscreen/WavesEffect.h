// DS_WavesFX: straight waves running across the picture in a chosen direction.
//
// Stored form: "DS_WavesFX", int32 version 1, uint32 amplitude, uint32 wave length
// (both read through their setters), uint32 angle, int32 normal flag (read directly),
// then the DS_FX_Constructor part. The direction vectors are derived, never stored.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"
#include "params/ParamBinding.h"

class DS_WavesFX final : public DS_FX_Constructor {
public:
    DS_WavesFX();
    // Every parameter; fresh listeners bound to the copy, and its vectors recomputed.
    DS_WavesFX(const DS_WavesFX& other);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // "direction", "direction_n", "frequency" = 1 / wave length, "amplitude" x the
    // visibility, "time" = clock x 0.08, then the full-screen draw.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    // direction := (cos a, -sin a); wave normal := (-cos a, sin a) with the normal flag,
    // else (sin a, cos a), for a = the angle in degrees (wrapped into [0, 360)).
    void UpdateVectors();

    UINTSclaleTo<float> amplitude;
    UINTSclaleTo<float> waveLength;
    MediaParamT<unsigned int> angle;
    MediaParamT<int> normalFlag;
    D3DXVECTOR4 direction{1, 0, 0, 0};
    D3DXVECTOR4 waveNormal{0, 1, 0, 0};

private:
    void BindVectors();

    ParamBindingList bindings_;
};
