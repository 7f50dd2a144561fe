/*
 * Sizes the framed part of a picture and moves its centre in timed segments. Layout records the
 * picture size, which ResetPath and the random moves depend on, so it has to run first. Update
 * advances the clock, asks NextSegment for a new target once the current segment is over, and
 * eases the position from start to end before passing it to the view. The segment fields and the
 * cursor carry the motion from one Update to the next.
 */
#include "render/Camera.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"

#include <cmath>

namespace {

// Stored defaults.
constexpr unsigned int kDefaultZoom = 120;  // 1.2
constexpr float kZoomScale = 0.01f;
constexpr unsigned int kDefaultSpeed = 50;  // 1.0
constexpr float kSpeedScale = 0.02f;
constexpr int32_t kDefaultLinkId = 6;

constexpr int32_t kCameraVersion = 3;
constexpr float kDefaultFrameShare = 0.8f;
constexpr double kHoldSeconds = 0.5;
constexpr double kPi = 3.1415927;

// A null key point counts as the origin, and in KeyDuration as a leg of 0 seconds, so the path
// code needs no null checks of its own.
D3DXVECTOR3 KeyPosition(const RefPtr<PathKeyPoint>& key)
{
    return key ? key->position.Value() : D3DXVECTOR3(0, 0, 0);
}

float KeyDuration(const RefPtr<PathKeyPoint>& key) { return key ? key->LegDuration() : 0.0f; }

}  // namespace

DSM_Camera::DSM_Camera()
    : mode(0), motion(0), link(DS_FileLink3(kDefaultLinkId, L"common_res.dll")), frameWidth(0), frameHeight(0)
{
    zoom.SetScale(kZoomScale, 0.0f);
    zoom.SetValue(kDefaultZoom, nullptr);
    speed.SetScale(kSpeedScale, 0.0f);
    speed.SetValue(kDefaultSpeed, nullptr);
}

DSM_Camera::DSM_Camera(const DSM_Camera& other) : DSM_Camera() { *this = other; }

DSM_Camera& DSM_Camera::operator=(const DSM_Camera& other)
{
    if (this == &other) return *this;
    mode.SetValue(other.mode.value, nullptr);
    zoom = other.zoom;
    speed = other.speed;
    // Written directly, unlike mode and the frame size, so no setter runs for it.
    motion.value = other.motion.value;
    link = other.link;
    frameWidth.SetValue(other.frameWidth.value, nullptr);
    frameHeight.SetValue(other.frameHeight.value, nullptr);
    path = other.path;
    for (int i = 0; i < 3; ++i) {
        start_[i] = other.start_[i];
        end_[i] = other.end_[i];
        position_[i] = other.position_[i];
    }
    // With the clock copied as part of speed, these times stay meaningful and the copy carries on
    // in the middle of the same move.
    segmentStart_ = other.segmentStart_;
    segmentEnd_ = other.segmentEnd_;
    pictureWidth_ = other.pictureWidth_;
    pictureHeight_ = other.pictureHeight_;
    cursor_ = other.cursor_;
    forward_ = other.forward_;
    return *this;
}

void DSM_Camera::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DSM_Camera");
    archive.WriteInt(kCameraVersion);
    archive.WriteLong(mode.value);
    WriteParam(archive, frameWidth);
    WriteParam(archive, frameHeight);
    WritePathKeyPoints(archive, path);
    WriteParam(archive, zoom);
    WriteParam(archive, speed);
    WriteImageLink(archive, link);
}

void DSM_Camera::Read(DS_IOF_Virtual& archive, int32_t version)
{
    // As unsigned, a negative version compares as a very large one and is read with the newest
    // layout.
    const uint32_t v = static_cast<uint32_t>(version);
    if (v > 2) {
        ReadParamDirect(archive, mode);
        ReadParamDirect(archive, frameWidth);
        ReadParamDirect(archive, frameHeight);
        ReadPathKeyPoints(archive, path);
    } else {
        // Up to version 2 a single flag takes the place of mode, frame size and path, so such data
        // yields only modes 0 and 1. If the read fails, mode keeps its value.
        int32_t stored = 0;
        if (archive.ReadInt(stored)) mode.value = stored != 0 ? 1 : 0;
    }
    ReadParamChanged(archive, zoom);
    ReadParamChanged(archive, speed);
    if (v > 1) link.Read(archive);
}

void DSM_Camera::SetDefaultFrame(uint32_t width, uint32_t height)
{
    frameWidth.SetValue(SaturatingCast<unsigned int>(width * static_cast<double>(kDefaultFrameShare)), nullptr);
    frameHeight.SetValue(SaturatingCast<unsigned int>(height * static_cast<double>(kDefaultFrameShare)), nullptr);
}

void DSM_Camera::ResetPath()
{
    const float centre[3] = {pictureWidth_ / 2.0f, pictureHeight_ / 2.0f, 0.0f};
    for (int i = 0; i < 3; ++i) start_[i] = end_[i] = position_[i] = centre[i];
    // The clock is not reset here. With an end time of 0, the next Update with motion on starts a
    // new segment at whatever the clock then shows.
    segmentStart_ = segmentEnd_ = 0;
    cursor_ = 0;
    if (mode.value == 2 && !path.empty()) {
        const D3DXVECTOR3 first = KeyPosition(path.front());
        const float p[3] = {first.x, first.y, first.z};
        for (int i = 0; i < 3; ++i) start_[i] = end_[i] = position_[i] = p[i];
    }
    forward_ = true;
}

float DSM_Camera::UsableZoom() const
{
    const float z = zoom.Result();
    return (z > 0.0f && std::isfinite(z)) ? z : 1.0f;
}

void DSM_Camera::Layout(uint32_t width, uint32_t height, int32_t w, int32_t h, int32_t placementMode,
                        bool targetFlag)
{
    pictureWidth_ = width;
    pictureHeight_ = height;
    float frameW = static_cast<float>(width), frameH = static_cast<float>(height);
    // With motion off or placement mode 3 the frame stays the whole picture. Otherwise mode 1
    // divides it by the zoom: a width of 1920 at zoom 2 gives 960.
    if (motion.value != 0 && placementMode != 3) {
        if (mode.value == 1) {
            frameW = std::trunc(width / UsableZoom());
            frameH = std::trunc(height / UsableZoom());
        } else if (mode.value == 2) {
            frameW = static_cast<float>(frameWidth.value);
            frameH = static_cast<float>(frameHeight.value);
        }
    }
    if (g_currentView) g_currentView->Setup(frameW, frameH, w, h, width, height, placementMode, targetFlag);
}

void DSM_Camera::Update(double t)
{
    // Runs before the early return, so the clock goes on while the camera is still.
    speed.Update(t);
    const double k = speed.AccumulatedTime();
    if (mode.value == 0 || motion.value != 1) {
        if (g_currentView)
            g_currentView->SetCentreOffset(false, pictureWidth_ / 2.0f, pictureHeight_ / 2.0f, pictureWidth_,
                                           pictureHeight_);
        return;
    }
    // At most one segment starts per call, and it starts at k rather than at the old end, so a
    // late Update does not run through missed segments.
    if (k >= segmentEnd_) NextSegment(k);
    // A segment that does not end after it starts (a key point of duration 0) is complete.
    const double length = segmentEnd_ - segmentStart_;
    // A quarter of the way through the segment e is about 0.146, halfway it is 0.5. The fallback
    // of 1 avoids dividing by 0 and puts the camera on the segment's end.
    const double e = (length > 0.0 && std::isfinite(length))
                         ? (1.0 - std::cos((k - segmentStart_) * kPi / length)) / 2.0
                         : 1.0;
    for (int i = 0; i < 3; ++i) position_[i] = static_cast<float>(start_[i] + (end_[i] - start_[i]) * e);
    if (g_currentView)
        g_currentView->SetCentreOffset(true, position_[0], position_[1], pictureWidth_, pictureHeight_);
}

void DSM_Camera::NextSegment(double k)
{
    segmentStart_ = k;
    // Each segment begins at the previous target, which keeps the motion continuous. A branch that
    // leaves end_ alone therefore holds the camera still.
    for (int i = 0; i < 3; ++i) start_[i] = end_[i];
    if (mode.value == 1) RandomSegment(k);
    else if (mode.value == 2) PathSegment(k);
}

void DSM_Camera::RandomSegment(double k)
{
    if (SceneRandom::Next() % 2 == 0) {
        segmentEnd_ = k + kHoldSeconds;  // hold still for half a second
        return;
    }
    const float z = UsableZoom();
    // Keeps the frame inside the picture for zooms of 1 and more. With z = 1.25 and a width of
    // 1000 the margin is -0.2, so the centre falls in 400..600; the frame is 800 wide and its
    // edges stay within 0..1000.
    const float margin = (1.0f - z) / z;
    const float u1 = RandomRange(-1.0f, 1.0f);
    const float u2 = RandomRange(-1.0f, 1.0f);
    end_[0] = (u1 * margin + 1.0f) * pictureWidth_ / 2.0f;
    end_[1] = (u2 * margin + 1.0f) * pictureHeight_ / 2.0f;
    segmentEnd_ = k + RandomRange(5.0f, 7.0f);
}

void DSM_Camera::PathSegment(double k)
{
    const size_t count = path.size();
    // Returning leaves the end time at or before k, so Update sees no positive length and stays on
    // the current point. The cursor test covers a path that has become shorter since the last
    // segment.
    if (count < 2 || cursor_ >= count) return;
    if (forward_) {
        segmentEnd_ = k + KeyDuration(path[cursor_]);
        ++cursor_;
    } else {
        // Stepping back first makes the cursor name the lower key point of the leg, so a leg takes
        // the same time in both directions.
        if (cursor_ > 0) --cursor_;
        segmentEnd_ = k + KeyDuration(path[cursor_]);
    }
    // Turns round past the last key point. With three points the targets run 1, 2, 1, 0, 1, and
    // the leg from 2 back to 1 uses the duration of point 1.
    if (cursor_ == count) {
        forward_ = false;
        cursor_ = count - 2;
        segmentEnd_ = k + KeyDuration(path[cursor_]);
    }
    // Has to follow the turn above: with two key points that turn already lands on 0.
    if (cursor_ == 0) forward_ = true;
    const D3DXVECTOR3 p = KeyPosition(path[cursor_]);
    end_[0] = p.x;
    end_[1] = p.y;
    end_[2] = p.z;
}
