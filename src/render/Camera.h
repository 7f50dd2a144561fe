// DSM_Camera: which part of a slide's picture the view frames, and how that frame's
// centre moves while camera motion is on: not at all (mode 0), to random points inside
// the zoom margin (mode 1), or back and forth along a path of key points (mode 2).
// Segments are eased with (1 - cos u) / 2 on the camera clock, which is the speed
// parameter's clock (slide seconds x the derived speed, a step capped at 0.2 s).
//
// Draws (mode 1, once per segment, in this order): one rand() for hold or move; when it
// is odd, RandomRange(-1, 1) for x, RandomRange(-1, 1) for y and RandomRange(5, 7) for
// the segment's length. No other operation draws.
//
// Drives g_currentView: Layout through View2D::Setup, Update through SetCentreOffset.
#pragma once

#include "document/FileLink.h"
#include "document/PathKeyPoint.h"
#include "params/MediaParam.h"
#include "params/ScaledParam.h"
#include "stream/IOF_Item.h"

#include <cstddef>
#include <cstdint>

class DSM_Camera : public DS_IOF_Item {
public:
    DSM_Camera();
    // Settings, path, clock and segment state (the cursor is an index, so a copy never
    // points into another camera's path); observers of the settings are notified.
    DSM_Camera(const DSM_Camera& other);
    DSM_Camera& operator=(const DSM_Camera& other);

    void Write(DS_IOF_Virtual& archive) const override;
    // The fields that follow the class name and the version `version`.
    void Read(DS_IOF_Virtual& archive, int32_t version);

    // Frame of 80 % of the picture (observers notified).
    void SetDefaultFrame(uint32_t width, uint32_t height);
    // Back to the start of the motion: the picture's centre (mode 2: the first key
    // point), segment times 0, cursor on the first key point, forward.
    void ResetPath();
    // Lays g_currentView out for the picture in a w x h viewport.
    void Layout(uint32_t width, uint32_t height, int32_t w, int32_t h, int32_t placementMode, bool targetFlag);
    // Advances the camera clock to slide time t (seconds, in double: a slide can hold
    // all night) and moves the view's centre offset.
    void Update(double t);
    // Starts the segment that begins at clock k.
    void NextSegment(double k);

    // Where the frame's centre is now, in picture pixels.
    const float* Position() const { return position_; }
    double SegmentStart() const { return segmentStart_; }
    double SegmentEnd() const { return segmentEnd_; }
    size_t Cursor() const { return cursor_; }

    MediaParamT<int> mode;  // 0 static, 1 random pan, 2 key-point path
    UINTSclaleTo<float> zoom;
    MediaSpeedParam speed;
    MediaParamTB<int> motion;  // 1 while camera motion is on; not stored
    DS_ImageFileLink link;
    MediaParamT<unsigned int> frameWidth;
    MediaParamT<unsigned int> frameHeight;
    PathKeyPoints path;

private:
    // The derived zoom as a divisor: 1 unless finite and above 0.
    float UsableZoom() const;
    void RandomSegment(double k);
    void PathSegment(double k);

    float start_[3] = {0, 0, 0};
    float end_[3] = {0, 0, 0};
    float position_[3] = {0, 0, 0};
    double segmentStart_ = 0;
    double segmentEnd_ = 0;
    uint32_t pictureWidth_ = 0;
    uint32_t pictureHeight_ = 0;
    size_t cursor_ = 0;
    bool forward_ = false;
};
