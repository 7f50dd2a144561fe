// Sprite controllers drawn through a compiled effect instead of the fixed-function
// sprite draw.
//
// DS_FXParticleSystemCtrl adds the effect link and, in a run-time clone, the effect
// (from the current resource manager; none for an empty or unresolvable link).
// DS_GlowEffectCtrl adds a glow colour, an intensity and two glow textures (A: the
// halo, from the second image; B: the sprite itself, from the first image) and is
// drawn by DS_GlowingObj. DS_BaseFXCtrl is an abstract level without fields.
// DS_StatBaseFXCtrl, the base of single-sprite shader objects, adds a position and a
// size and is drawn by DS_FXObj whenever its SetEffectParams answers true. None is
// registered by name: they are parts of the concrete classes. Copies take references
// of their own to the effect and the textures. Legacy images are not converted here.
//
// Stored parts (each its header, its fields, then the whole form of its base):
// - "DS_FXParticleSystemCtrl" v1: effect link (string, int64), the sprite part.
// - "DS_GlowEffectCtrl" v1: int32 glow colour, uint32 intensity (through its setter),
//   the DS_FXParticleSystemCtrl form.
// - "DS_BaseFXCtrl" v1: the DS_FXParticleSystemCtrl form.
// - "DS_StatBaseFXCtrl" v2: float32 position x, y, z; v > 1 uint32 height, width;
//   the DS_BaseFXCtrl form. Versions compare unsigned.
// Every other value is stored directly.
//
// Index: [effect controller] [glow] [base fx] [static fx]
#pragma once

#include "common/ComHolder.h"
#include "document/FileLink.h"
#include "objects/sprites/SpriteController.h"
#include "params/ScaledParam.h"

#include <d3d9.h>
#include <d3dx9effect.h>

class DS_2D_Light;
class ParticleGeomArray;

// [effect controller] --------------------------------------------------------
class DS_FXParticleSystemCtrl : public DS_ParticleSystemCtrl {
public:
    DS_FXParticleSystemCtrl() = default;
    DS_FXParticleSystemCtrl(const DS_FXParticleSystemCtrl& other) = default;

    // The effect of the link from the current manager, replacing the previous one;
    // none without a manager or for a link that resolves to nothing.
    virtual void CreateDeviceResources();
    ID3DXEffect* Effect() const { return effect_.Get(); }

    void WritePart(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    DS_HLSLEffectFile effectLink;

private:
    ComHolder<ID3DXEffect> effect_;
};

// [glow] ---------------------------------------------------------------------
class DS_GlowEffectCtrl : public DS_FXParticleSystemCtrl {
public:
    // Colour black, intensity 100 (= 1.0).
    DS_GlowEffectCtrl();
    DS_GlowEffectCtrl(const DS_GlowEffectCtrl& other) = default;

    // A DS_GlowingObj on a clone.
    DS_ABObj* CreateObject() override;
    // The effect; glow texture A := the current frame of the second image's set, B :=
    // that of the first image's (each null without a frame or a manager).
    void CreateDeviceResources() override;
    // Called by the glowing object every frame before its sprites are updated; nothing here.
    virtual void PreUpdate();

    IDirect3DTexture9* GlowTextureA() const { return glowA_.Get(); }
    IDirect3DTexture9* GlowTextureB() const { return glowB_.Get(); }

    void WritePart(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    SmartCOLORREF glowColour;
    UINTSclaleTo<float> intensity;  // Result() scales the halo's opacity

private:
    ComHolder<IDirect3DTexture9> glowA_;
    ComHolder<IDirect3DTexture9> glowB_;
};

// [base fx] ------------------------------------------------------------------
class DS_BaseFXCtrl : public DS_FXParticleSystemCtrl {
public:
    void WritePart(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);
};

// [static fx] ----------------------------------------------------------------
class DS_StatBaseFXCtrl : public DS_BaseFXCtrl {
public:
    // Position at the centre of the current picture; height and width 0 (concrete
    // classes set their own).
    DS_StatBaseFXCtrl();
    DS_StatBaseFXCtrl(const DS_StatBaseFXCtrl& other) = default;

    // A DS_FXObj on a clone.
    DS_ABObj* CreateObject() override;
    // The effect; then, while the placement flag is false, the position moves to the
    // picture's centre and the flag is set.
    void CreateDeviceResources() override;
    // Called by DS_FXObj every frame before its draw, with or without an effect: a
    // class steps its state and draws its random numbers here. Without an effect it
    // sets no parameter and draws nothing itself; true asks for the effect draw of
    // the sprites.
    virtual bool SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry) = 0;

    void WritePart(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaParamT<D3DXVECTOR3> position;  // picture pixels
    MediaParamT<unsigned int> height;
    MediaParamT<unsigned int> width;
};
