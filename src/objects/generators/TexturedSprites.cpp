/*
 * Draws, sizes, steps and colours sprites that show image 0 of a DS_TexParticleGenerator. The
 * helpers keep no state of their own: StepImageZero moves the generator's image set, and a later
 * DrawTexturedSprites binds the frame it has reached.
 */
#include "objects/generators/TexturedSprites.h"

#include "render/Light2D.h"
#include "render/View2D.h"

void DrawTexturedSprites(DS_TexParticleGenerator& generator, DS_2D_Light& context, DS_ParticlesObj& object)
{
    ID3DXEffect* effect = generator.Effect();
    if (!effect) {
        const DS_TexParticleGenerator::BatchImage imageZero[] = {{0, 0}};
        generator.DrawPlainBatches(context, object, imageZero);
        return;
    }
    g_device->SetTexture(0, generator.CurrentFrameTexture(0));
    object.DrawBatch(context, 0, effect);
}

D3DXVECTOR2 ScaledImageZeroSize(const DS_TexParticleGenerator& generator, float scale)
{
    const ImageSet* image = generator.ImageSetAt(0);
    if (!image) return {0.0f, 0.0f};
    return {scale * static_cast<float>(image->width), scale * static_cast<float>(image->height)};
}

void StepImageZero(DS_TexParticleGenerator& generator, const MediaSpeedParam& clock)
{
    if (ImageSet* image = generator.ImageSetAt(0)) image->StepForward(clock.AccumulatedTime());
}

void SetSpriteColour(ParticleQuad& quad, const ColorAlphaPair& colour1, float alpha)
{
    // The two alphas multiply: a sprite alpha of 0.5 with an alpha byte of 51 gives 0.5 x 51 / 255
    // = 0.1.
    SetQuadColour(quad, ParticleQuadColour(colour1, alpha * static_cast<float>(colour1.AlphaByte()) / 255.0f));
}
