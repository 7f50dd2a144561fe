// "DS_AnimatedFont": a line of lettering made of animated glyph images. The authoring
// side lays one glyph image per character at a point of the picture; the player draws
// each image as one quad whose top-left corner is the matching source position, steps
// the frames on the object's clock and scales the whole line about the generator's
// position. The text and the character map travel with the object and are not drawn.
//
// Sources and glyph sets are two lists of their own: min(sources, sets) glyphs are
// laid out and drawn (an extra source has no image, an extra image no place). A glyph
// whose set has no frame is skipped. The quads and the scale are set once, when the
// clone is made; afterwards only the frames change.
//
// A glyph draws through the generator's effect when one is loaded, with the effect's
// current technique: its frame goes to stage 0 and to "Texture1", which the packed
// effects sample (another object's texture would show otherwise).
//
// Stored form ("DS_AnimatedFont" version 1, the version not tested on reading): string
// text; uint32 animation speed, scale (both notified); three uint32 and an int32 kept
// unused (straight); the character map (int32 count; per entry int16 code, string path,
// int64 stamp); the glyph links (image-link vector); the whole "DS_StaticGenerator" part,
// header included, whose source list holds the glyph corners. Draws nothing random.
#pragma once

#include "objects/generators/PlacementGenerators.h"

#include <cstdint>
#include <map>
#include <vector>

class DS_AnimatedFont : public DS_StaticGenerator {
public:
    DS_AnimatedFont();
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // One draw of batch 0 per glyph, quad i with glyph i's current frame.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // The animation speed to t; every glyph set stepped on its clock.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The animation clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // The textured part, one batch, a copy of each glyph link's package
    // (GetModuleImageSet), then LayOutGlyphs and ApplyScale.
    void CreateDeviceResources(DS_ParticlesObj* object) override;

    // Quad i: the i-th source's corner, glyph set i's width and height, white.
    void LayOutGlyphs(DS_ParticlesObj& object);
    // Batch 0's world := translation (-p) x scaling (s) x translation (p), with p the
    // position and s the scale'.
    void ApplyScale(DS_ParticlesObj& object);
    // min(sources, glyph sets).
    size_t GlyphCount() const;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    MediaParamT<ds_string> text;
    MediaSpeedParam animationSpeed;  // scale 0.01
    UINTSclaleTo<float> scale;       // scale 0.01: 100 draws the images at their size
    MediaParamT<unsigned int> unused[3];
    MediaParamT<int> unusedInt;
    std::map<int16_t, FileLinkKey> characterMap;
    std::vector<DS_ImageFileLink> glyphImages;
    std::vector<ImageSet> glyphSets;  // not stored
};
