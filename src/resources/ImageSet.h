// ImageSet: the loaded image of one image link, its frames with per-frame display
// times, the size of the picture and the frame shown now. Owned by the resource
// manager, which hands out references to its sets; owners copy a set to animate it on
// their own.
//
// Frames and durations are separate stored lists and need not agree: stepping runs
// over the durations (as stored), and every frame lookup answers null for an index at
// or beyond the frames, so a mismatch shows no texture instead of reading past the end.
#pragma once

#include "common/ComHolder.h"
#include "resources/ImageTexture.h"

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageSet {
public:
    // Copies take a reference to each frame.
    std::vector<ComHolder<IDirect3DTexture9>> frames;
    std::vector<float> durations;  // seconds per frame; empty for a still picture
    uint32_t width = 0;            // of the source picture (the last frame loaded)
    uint32_t height = 0;
    float aspect = 1.0f;           // height / width; 1 for a zero width
    double lastSwitch = 0.0;       // seconds of the last frame switch (the clock runs all night)
    uint32_t current = 0;          // the frame shown now

    // Frame 0 with the set's size (a new reference); {no texture, 0, 0, 1} without frames.
    ImageTexture GetFirstFrame() const;
    // The frame at `index`, not referenced; null at or beyond the frames.
    IDirect3DTexture9* Frame(size_t index) const;
    IDirect3DTexture9* CurrentFrame() const { return Frame(current); }

    // The frames become `image` alone (the previous ones released), with its size.
    void SetSingleFrame(const ImageTexture& image);
    // Appends `image` as a frame; the set takes its size.
    void AddFrame(const ImageTexture& image);

    // Advance (or go back) one frame when the current one has shown longer than its
    // duration at time `t`. A time before the last switch only moves the switch time;
    // a set without durations never steps.
    void StepForward(double t);
    void StepBackward(double t);

private:
    void TakeSize(const ImageTexture& image);
    // Moves the switch time back to `t` when `t` lies before it; true when the current
    // frame's time is over (a current index beyond the durations counts as over).
    bool FrameTimeOver(double t);
};
