// Scaled and counting parameters: settings edited as unsigned integers and used as a
// derived number, result = value x scale + offset. Scale and offset belong to the
// owning class (set in its constructor with SetScale); the document stores only the
// integer value (uint32; SmartCOLORREF as int32; see ParamArchive.h).
//
// Index: [scaled] [time] [speed] [counters] [colour]
//
// Reading: owners read `Result()`; the integer stays in `value`. Read through
// ReadParamChanged the result follows the value at once; read through ReadParamDirect
// it stays as it was until the parameter is next set, assigned or copied.
#pragma once

#include "params/MediaParam.h"

#include <cstdint>

// [scaled] -------------------------------------------------------------------
// The parameter observes itself: its control part is the second entry of its own list
// (after the undo control), so every notification recomputes the result before any
// control attached later hears of the change.
//
// float: result = float(value x scale + offset), formed in double and rounded once.
// unsigned char: the low 8 bits of trunc(value x scale + offset), no clamping
// (transparency 101 at scale -2.55, offset 255 gives 254).
template <class T>
class UINTSclaleTo : public MediaParamT<unsigned int>, public MediaControlT<MediaParamT<unsigned int>> {
public:
    // Value 0, scale 1, offset 0, result 0.
    UINTSclaleTo();
    // Scale and offset, then the value, notified with a null sender: the copy's undo
    // control and result follow the copied value. Controls of the source stay behind.
    UINTSclaleTo(const UINTSclaleTo& other);
    // Value, scale and offset; then every control of this parameter is notified with a
    // null sender (unlike MediaParamT's assignment).
    UINTSclaleTo& operator=(const UINTSclaleTo& other);
    ~UINTSclaleTo() override;

    // Recomputes the result; the sender is ignored.
    void OnChange(MediaControl* sender) override;
    // Stores scale and offset and recomputes the result; no other control is called.
    void SetScale(float scale, float offset);

    T Result() const { return result_; }
    float Scale() const { return scale_; }
    float Offset() const { return offset_; }

private:
    T result_;
    float scale_ = 1.0f;
    float offset_ = 0.0f;
};

extern template class UINTSclaleTo<float>;
extern template class UINTSclaleTo<unsigned char>;

// A look-alike of UINTSclaleTo<float> for the classes that use it; the value starts
// at 0 and the result is computed from it at once. Only the unsigned int instance exists.
template <class V>
class MediaFloat;
template <>
class MediaFloat<unsigned int> : public UINTSclaleTo<float> {};

// [time] ---------------------------------------------------------------------
// A duration stored in hundredths of a second; the result is seconds (scale 0.01).
class TimeParam : public UINTSclaleTo<float> {
public:
    TimeParam();
};

// [speed] --------------------------------------------------------------------
// A speed factor (the result) with the clock it drives. The owner sets scale and offset
// in its constructor, calls Update once per frame with its object time and reads
// AccumulatedTime as its animation clock. The object time, the last time and the clock
// are held in double so that they keep resolving frame steps through a night (a float
// at 12 hours is 3.9 ms coarse); each step is t - last taken in double, then rounded
// to float, and the factor applied in float.
class MediaSpeedParam : public UINTSclaleTo<float> {
public:
    MediaSpeedParam() = default;

    // Advances the clock to object time t (seconds): a clock that went back restarts
    // from t; the step t - last is capped at 0.2 s and multiplied by the factor. A
    // non-finite t is ignored.
    void Update(double t);
    // The clock starts again: accumulated time and last time := 0.
    void ResetClock()
    {
        accumulated_ = 0.0;
        lastTime_ = 0.0;
    }
    // The clock as `shownSeconds` of frames under the 0.2 s cap would have left it
    // (accumulated := shownSeconds x factor), last seen at `now`, the time the owner
    // next updates with; the step is kept. For a show that starts late (a week-long run
    // replayed from its end).
    void Preset(double shownSeconds, double now);

    float Step() const { return step_; }
    double AccumulatedTime() const { return accumulated_; }
    double LastTime() const { return lastTime_; }

private:
    float step_ = 0.0f;
    double accumulated_ = 0.0;
    double lastTime_ = 0.0;
};

// [counters] -----------------------------------------------------------------
// Events due at `Result()` events per second. Owners that emit by these counts cap
// what they emit (kMaxLiveElements) and emit nothing for a count <= 0. Times, and the
// last emission time, are held in double, as the speed clock's are.
class PerSecondCounter : public UINTSclaleTo<float> {
public:
    PerSecondCounter() = default;

    // n = trunc(result x float(t - last)), t - last taken in double, the product in
    // double and saturated to the int range (a NaN product gives 0). A non-zero n
    // moves the last emission time to t; the fraction of an event is dropped, not
    // carried. n < 0 when t went back by more than a period. Draws nothing.
    int Count(double t);
    // The last emission at `t`, as after a steady run up to t: nothing is due yet.
    void Preset(double t) { lastEmission_ = t; }

    double LastEmission() const { return lastEmission_; }

protected:
    // trunc(result x (t - last)) in double, saturated to the int range (NaN gives 0),
    // with t - last first rounded to float when `roundDifference` is set. Does not
    // move the last emission time.
    int32_t WholeEventsDue(double t, bool roundDifference) const;
    // The last emission time := t when `count` is not 0.
    void EmittedIfAny(int64_t count, double t);

private:
    double lastEmission_ = 0.0;
};

// A random count with the same mean: for k whole events due, uniform over 0 .. 2k.
class PerSecondCounterRnd : public PerSecondCounter {
public:
    PerSecondCounterRnd() = default;

    // n = 2 x trunc(result x (t - last)) (in 64 bits; a non-zero n moves the last
    // emission time to t); returns rand() mod (n + 1), which lies in 0 .. |n|.
    // Draws 1, always (also when n is 0).
    int Count(double t);
};

// [colour] -------------------------------------------------------------------
// A Win32 colour 0x00BBGGRR, stored as int32. Built with its initial colour (white
// unless the owner says otherwise).
class SmartCOLORREF : public MediaParamT<unsigned long> {
public:
    explicit SmartCOLORREF(unsigned long initial = 0xFFFFFFul) : MediaParamT<unsigned long>(initial) {}

    // (R, G, B) / 255 (R the low byte) with `alpha`: the colour as effects take it.
    D3DXCOLOR UnitColour(float alpha = 1.0f) const
    {
        return D3DXCOLOR(static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((value >> 16) & 0xFF) / 255.0f, alpha);
    }
};

// A colour and a transparency in percent whose result is the alpha byte
// (0 % gives 255, 100 % gives 0; above 100 wraps: 101 gives 254).
class ColorAlphaPair {
public:
    ColorAlphaPair();

    unsigned char AlphaByte() const { return alpha.Result(); }

    SmartCOLORREF colour;
    UINTSclaleTo<unsigned char> alpha;
};
