/*
 * Converts three integer settings to a colour and keeps the two in step by observation. The object
 * registers with its own parameters, so a notified change reaches OnChange, which rebuilds the
 * colour from all three; construction and SetHSB end in a direct call to it. Copying passes only
 * the values, because each object's parameters must list that object as their observer.
 */
#include "params/SmartColorHSB.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <cmath>

SmartColorHSB::SmartColorHSB() : colour_(0.0f, 0.0f, 0.0f, 1.0f)
{
    ObserveComponents();
    OnChange(nullptr);
}

SmartColorHSB::SmartColorHSB(const SmartColorHSB& other) : MediaControl(), colour_(0.0f, 0.0f, 0.0f, 1.0f)
{
    ObserveComponents();
    SetHSB(other.hue.value, other.saturation.value, other.brightness.value);
}

SmartColorHSB& SmartColorHSB::operator=(const SmartColorHSB& other)
{
    SetHSB(other.hue.value, other.saturation.value, other.brightness.value);
    return *this;
}

SmartColorHSB::~SmartColorHSB()
{
    // The parameters are members and die after this body: leave their lists first.
    for (MediaParam* p : {static_cast<MediaParam*>(&hue), static_cast<MediaParam*>(&saturation),
                          static_cast<MediaParam*>(&brightness)})
        p->RemoveControl(this);
}

void SmartColorHSB::ObserveComponents()
{
    hue.AttachControl(this);
    saturation.AttachControl(this);
    brightness.AttachControl(this);
}

void SmartColorHSB::SetHSB(unsigned int h, unsigned int s, unsigned int b)
{
    // These assignments do not reach OnChange, so the colour is never computed from a mix of old
    // and new components; the call below does it once.
    hue.AssignValue(h);
    saturation.AssignValue(s);
    brightness.AssignValue(b);
    OnChange(nullptr);
}

void SmartColorHSB::OnChange(MediaControl*)
{
    colour_.a = 1.0f;
    const float s = static_cast<float>(saturation.value * 0.01);
    const float v = static_cast<float>(brightness.value * 0.01);
    // Without saturation the hue has no effect: all three channels equal the brightness.
    if (s == 0.0f) {
        colour_.r = colour_.g = colour_.b = v;
        return;
    }
    const float h = static_cast<float>(hue.value) / 60.0f;
    // The sector number picks the channel order and f is the position inside the sector. Hue 75,
    // saturation 50, brightness 80 gives h = 1.25, i = 1, f = 0.25, p = 0.4, q = 0.7, and so red
    // 0.7, green 0.8, blue 0.4.
    const int i = SaturatingCast<int>(FloorFloat(h));
    const float f = h - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: colour_.r = v, colour_.g = t, colour_.b = p; break;
    case 1: colour_.r = q, colour_.g = v, colour_.b = p; break;
    case 2: colour_.r = p, colour_.g = v, colour_.b = t; break;
    case 3: colour_.r = p, colour_.g = q, colour_.b = v; break;
    case 4: colour_.r = t, colour_.g = p, colour_.b = v; break;
    default: colour_.r = v, colour_.g = p, colour_.b = q; break;
    }
}

void SmartColorHSB::Write(DS_IOF_Virtual& archive) const
{
    WriteParam(archive, hue);
    WriteParam(archive, saturation);
    WriteParam(archive, brightness);
    for (float channel : {colour_.r, colour_.g, colour_.b, colour_.a}) archive.WriteFloat(channel);
}

bool SmartColorHSB::Read(DS_IOF_Virtual& archive)
{
    bool all = ReadParamDirect(archive, hue);
    // The read stands left of && so that it still runs after an earlier failure.
    all = ReadParamDirect(archive, saturation) && all;
    all = ReadParamDirect(archive, brightness) && all;
    for (float* channel : {&colour_.r, &colour_.g, &colour_.b, &colour_.a}) all = archive.ReadFloat(*channel) && all;
    return all;
}
