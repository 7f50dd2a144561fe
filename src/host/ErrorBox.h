// The box in which error mode shows its message on one saver window: a rectangle in
// the window's client pixels and a velocity in pixels per second. Plain data; all
// zero until it is first placed.
#pragma once

#include <windows.h>

struct ErrorBox {
    static constexpr float kWidth = 300.0f;
    static constexpr float kHeight = 150.0f;

    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;

    bool Placed() const { return width != 0.0f; }

    // The preview's box: the whole area, at rest.
    void PlaceFilling(const RECT& area);
    // The moving box: 300 x 150 centred in `area`, crossing a tenth of its width and
    // a twentieth of its height each second.
    void PlaceCentred(const RECT& area);
    // Moves the box by `seconds` of its velocity, turning back at the edges of `area`
    // and never leaving it (a stall after a long step cannot carry it off screen).
    void Step(const RECT& area, float seconds);

    // The box as integer pixels.
    RECT Rect() const;
};
