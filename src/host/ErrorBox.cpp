#include "host/ErrorBox.h"

#include "common/NumericGuards.h"

namespace {

// Reverses `velocity` when the next step would carry the span [position, position + size]
// past `low` or `high` in the direction it moves.
void BounceAxis(float position, float size, float& velocity, float seconds, float low, float high)
{
    const float next = position + velocity * seconds;
    if ((velocity > 0.0f && next + size > high) || (velocity < 0.0f && next < low)) velocity = -velocity;
}

// Keeps the span inside [low, high] where it fits; a span larger than the area keeps its start at low.
float KeepInside(float position, float size, float low, float high)
{
    if (position + size > high) position = high - size;
    if (position < low) position = low;
    return position;
}

}  // namespace

void ErrorBox::PlaceFilling(const RECT& area)
{
    x = static_cast<float>(area.left);
    y = static_cast<float>(area.top);
    width = static_cast<float>(area.right - area.left);
    height = static_cast<float>(area.bottom - area.top);
    velocityX = velocityY = 0.0f;
}

void ErrorBox::PlaceCentred(const RECT& area)
{
    width = kWidth;
    height = kHeight;
    x = static_cast<float>(area.left + area.right - static_cast<LONG>(kWidth)) / 2.0f;
    y = static_cast<float>(area.top + area.bottom - static_cast<LONG>(kHeight)) / 2.0f;
    velocityX = static_cast<float>(area.right - area.left) / 10.0f;
    velocityY = static_cast<float>(area.bottom - area.top) / 20.0f;
}

void ErrorBox::Step(const RECT& area, float seconds)
{
    const float left = static_cast<float>(area.left), right = static_cast<float>(area.right);
    const float top = static_cast<float>(area.top), bottom = static_cast<float>(area.bottom);
    BounceAxis(x, width, velocityX, seconds, left, right);
    BounceAxis(y, height, velocityY, seconds, top, bottom);
    x = KeepInside(x + velocityX * seconds, width, left, right);
    y = KeepInside(y + velocityY * seconds, height, top, bottom);
}

RECT ErrorBox::Rect() const
{
    const LONG left = SaturatingCast<LONG>(x), top = SaturatingCast<LONG>(y);
    return RECT{left, top, SaturatingCast<LONG>(static_cast<double>(left) + width),
                SaturatingCast<LONG>(static_cast<double>(top) + height)};
}
