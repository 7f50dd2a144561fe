/*
 * Steps an image set through its frames by elapsed time; both step methods act only after
 * FrameTimeOver agrees, then restart the frame's clock at t.
 */
#include "resources/ImageSet.h"

ImageTexture ImageSet::GetFirstFrame() const
{
    ImageTexture first;
    if (frames.empty()) return first;
    first.texture = frames.front();
    first.width = width;
    first.height = height;
    first.aspect = aspect;
    return first;
}

IDirect3DTexture9* ImageSet::Frame(size_t index) const
{
    return index < frames.size() ? frames[index].Get() : nullptr;
}

void ImageSet::SetSingleFrame(const ImageTexture& image)
{
    frames.clear();
    AddFrame(image);
}

void ImageSet::AddFrame(const ImageTexture& image)
{
    frames.push_back(image.texture);
    TakeSize(image);
}

void ImageSet::TakeSize(const ImageTexture& image)
{
    width = image.width;
    height = image.height;
    aspect = image.aspect;
}

bool ImageSet::FrameTimeOver(double t)
{
    if (t - lastSwitch < 0.0) lastSwitch = t;
    if (durations.empty()) return false;
    const double shown = current < durations.size() ? durations[current] : 0.0;
    return shown < t - lastSwitch || current >= durations.size();
}

void ImageSet::StepForward(double t)
{
    // Empty durations return here, so the modulo below never divides by zero.
    if (!FrameTimeOver(t)) return;
    // Taking t itself drops any overshoot: a call several durations late still advances one frame.
    lastSwitch = t;
    current = static_cast<uint32_t>((uint64_t{current} + 1) % durations.size());
}

void ImageSet::StepBackward(double t)
{
    if (!FrameTimeOver(t)) return;
    lastSwitch = t;
    const uint32_t count = static_cast<uint32_t>(durations.size());
    // An index past the list restarts at its end: with 3 durations, 0 and 7 both give 2, as does
    // 3.
    current = (current == 0 || current > count) ? count - 1 : current - 1;
}
