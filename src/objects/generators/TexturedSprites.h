// What the smoke, path and wandering-sprite generators share: one batch of sprites
// textured with image 0, drawn with the generator's effect or plainly.
//
// The effect, when the generator has one, draws with whatever technique is current on
// its link (these classes set neither technique nor parameter): stage 0 holds image 0's
// current frame before Begin, so a pass that samples no texture of its own shows it.
// Without an effect the batch goes the textured generator's plain path. A missing image
// 0 draws the sprites in their vertex colour, has size 0 and never steps its frames.
// Nothing here draws a random number.
#pragma once

#include "objects/generators/TexParticleGenerator.h"

#include <d3dx9math.h>

// Batch 0 of `object` with image 0 of `generator`, through its effect or plainly.
void DrawTexturedSprites(DS_TexParticleGenerator& generator, DS_2D_Light& context, DS_ParticlesObj& object);

// Image 0's pixel width and height times `scale`; (0, 0) without image 0.
D3DXVECTOR2 ScaledImageZeroSize(const DS_TexParticleGenerator& generator, float scale);

// Image 0 steps its frames at the clock's accumulated time; nothing without image 0.
void StepImageZero(DS_TexParticleGenerator& generator, const MediaSpeedParam& clock);

// Colour 1 on every vertex with alpha (alpha x colour 1's alpha byte / 255), by the
// particle quads' colour rule.
void SetSpriteColour(ParticleQuad& quad, const ColorAlphaPair& colour1, float alpha);
