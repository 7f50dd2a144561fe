// DS_BrushObj: the run-time object of a full-screen effect. It owns a clone of the
// effect's document object, creates the clone's device resources (with the mask the
// resource manager keeps under the clone's mask key) and forwards the per-frame update
// and the draw to it.
#pragma once

#include "document/SceneObject.h"

#include <memory>

class DS_FX_Constructor;

class DS_BrushObj final : public DS_ABObj {
public:
    // Takes the clone, looks its mask up among the current manager's generated
    // textures (none when the key is unknown) and creates its device resources.
    explicit DS_BrushObj(std::unique_ptr<DS_FX_Constructor> clone);

    void Render(DS_2D_Light* context) override;
    void Notify(int message) override;
    void RecomputeLayout() override {}
    // Asks the slide to compose while enabled and the effect's WantsComposition holds.
    bool NeedsBackground() override;
    int GetKind() override { return 4; }
    void Update(double objectTime) override;

    DS_FX_Constructor& Effect() const { return *effect_; }

private:
    DS_FX_Constructor* effect_;  // the clone the base owns
};
