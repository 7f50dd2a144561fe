// FakeUndervater: a picture light under which the whole slide, picture and objects,
// wavers as if seen through water. It holds a DS_UnderwaterFX by value and drives it
// itself (the effect is no scene object of the slide): the slide is composed
// off-screen, and the post pass draws the composed slide through the effect.
//
// Composition: asked for only when the effect exists and the composition pair has
// textures. Without either, the slide draws straight to the back buffer as under a
// plain light, and the post pass draws the borders alone; the composed slide is never
// left off the screen, and a null "Background" never paints over it.
//
// Stored form: "FakeUndervater", int32 version 2, then
//   version 1:      uint32 effect speed (set, then halved and set again);
//   other versions: the effect as a whole object ("DS_UnderwaterFX" header, its body),
//                   read into a fresh effect and copied in with its operator=;
// then the DS_2D_Light part. Written as version 2.
#pragma once

#include "effects/fullscreen/UnderwaterEffect.h"
#include "render/Light2D.h"

class FakeUndervater final : public DS_2D_Light {
public:
    FakeUndervater();

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // The base's resources, then the effect's (no mask).
    void CreateDeviceResources() override;
    // Ends the composition, draws the composed slide through the effect with parallax
    // identity (the view comes back after), drops the composed texture, then the
    // borders unless `keepTarget`. Without an active composition: the borders alone.
    void RenderPost(bool keepTarget) override;
    // The camera moves, then the effect's clock runs.
    void Update(double slideTime) override;
    // The camera's and the effect's clocks.
    void PresetClocks(double shownSeconds, double showTime) override;
    // True when the effect exists and the composition pair has textures.
    bool NeedsComposition() override;

    DS_UnderwaterFX effect;
};
