// The demo's real-size firework, in one place: the celebration slide shows it and the
// firework benchmark measures it. Its settings only; the caller links image and effect.
#pragma once

#include "document/TimeLine.h"
#include "objects/generators/Firework.h"

// A burst over the left rooftops once a cycle: 300 sparks at 120 px/s, white cores of
// 6 pixels in orange halos 3 times larger, trails at the rate value 50 living 1 s (one
// trail a frame at 60 frames a second: about 18,600 quads a batch), growing to double
// size and drifting a little; blend mode 1. The cycle waits 0.5 to 1.5 s, fades in over
// 0.1 s, shows 1.2 s and fades out over 0.5 s, so the sparks live 1.8 s.
inline void SetCelebrationBurst(DS_FireworkSimple& burst)
{
    burst.blendMode.value = 1;
    burst.colour2.colour.value = 0x0030A0FF;
    burst.position.value = D3DXVECTOR3(300, 220, 0);
    burst.sparksPerBurst.value = 300;
    burst.sparkSize.value = 6;
    burst.burstSpeed.SetValue(30, nullptr);
    burst.haloFactor.SetValue(50, nullptr);
    burst.trailSwitch.value = 1;
    burst.trailRate.SetValue(50, nullptr);
    burst.life.SetValue(100, nullptr);
    burst.trailSize.SetValue(10, nullptr);
    burst.speed.SetValue(8, nullptr);
    DS_TimeLineControl& cycle = burst.TimeLine();
    cycle.mode.value = 1;
    cycle.invisibleRange.minimum.value = 50;
    cycle.invisibleRange.maximum.value = 150;
    cycle.visibleRange.minimum.value = cycle.visibleRange.maximum.value = 120;
    cycle.fadeIn.SetValue(10, nullptr);
    cycle.fadeOut.SetValue(50, nullptr);
}
