/*
 * Holds the shared geometry and stored form of effects that act along a direction, around a centre
 * or across a line through that centre. Device setup comes first: it centres an object not yet
 * placed, and the line base then derives its equations from that centre. Drawing passes the
 * results to the shader. The centre is kept in picture units and divided by a picture size when it
 * is handed over. Each write function has a read function that takes the same fields in the same
 * order, ending with the common base part.
 */
#include "effects/fullscreen/EffectBases.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/View2D.h"

#include <cmath>

namespace {

// The headers of the direction, centre and line parts share this number, so raising it changes
// what is stored for each of them.
constexpr int32_t kWrittenVersion = 1;

// The division is done in float, so an odd side keeps its half: a width of 641 gives 320.5.
D3DXVECTOR3 PictureMiddle()
{
    return D3DXVECTOR3(static_cast<float>(g_picturePlacement.pictureWidth) / 2.0f,
                       static_cast<float>(g_picturePlacement.pictureHeight) / 2.0f, 0.0f);
}

void WriteHeader(DS_IOF_Virtual& archive, const wchar_t* className)
{
    archive.WriteString(className);
    archive.WriteInt(kWrittenVersion);
}

void WriteCentre(DS_IOF_Virtual& archive, const D3DXVECTOR3& centre)
{
    archive.WriteFloat(centre.x);
    archive.WriteFloat(centre.y);
    archive.WriteFloat(centre.z);
}

void ReadCentre(DS_IOF_Virtual& archive, D3DXVECTOR3& centre)
{
    archive.ReadFloat(centre.x);
    archive.ReadFloat(centre.y);
    archive.ReadFloat(centre.z);
}

// The unit-normal equation (A, B, K) / `divisor` of the line through p0 and p1; zeros
// when the divisor is 0 or not finite.
D3DXVECTOR3 LineThrough(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, float divisor)
{
    // Both points satisfy A x + B y + K = 0. For p0 = (0.5, 0.5), p1 = (1, 0.5) and divisor 0.5
    // this gives (0, 0.5, -0.25) / 0.5 = (0, 1, -0.5), the line y = 0.5.
    const float a = p0.y - p1.y, b = p1.x - p0.x, k = p0.x * p1.y - p1.x * p0.y;
    // Written as a negated comparison so that a NaN divisor is refused too; infinity needs the
    // second test.
    if (!(divisor > 0.0f) || !std::isfinite(divisor)) return D3DXVECTOR3(0, 0, 0);
    return D3DXVECTOR3(a / divisor, b / divisor, k / divisor);
}

}  // namespace

// [direction] ----------------------------------------------------------------------
DS_DirectionBased::DS_DirectionBased(const Defaults& defaults) : DS_FX_Constructor(defaults) { BindDirection(); }

// The binding list is deliberately left out of the initialisers: its target must be this object,
// not the one copied from.
DS_DirectionBased::DS_DirectionBased(const DS_DirectionBased& other)
    : DS_FX_Constructor(other), amount(other.amount), angle(other.angle)
{
    BindDirection();
}

void DS_DirectionBased::BindDirection()
{
    bindings_.SetTarget(this, false);
    bindings_.Bind(angle, &DS_DirectionBased::UpdateDirection);
    // Gives the direction a value at once, without waiting for a change of the angle.
    UpdateDirection();
}

void DS_DirectionBased::UpdateDirection()
{
    // Subtracting from a double keeps an unsigned angle above 360 from wrapping; it simply turns
    // negative. An angle of 90 becomes 270, which gives (0, -1, 0, 0).
    direction = UnitVectorAt(360.0 - angle.value);
}

void DS_DirectionBased::WriteDirectionPart(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_DirectionBased");
    WriteParam(archive, amount);
    WriteParam(archive, angle);
    WriteFields(archive);
}

void DS_DirectionBased::ReadDirectionPart(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadParamChanged(archive, amount);
    ReadParamDirect(archive, angle);  // the copies made for playback recompute the direction
    DS_FX_Constructor::ReadFields(archive);
}

// [centre] -------------------------------------------------------------------------
DS_CentralBased::DS_CentralBased(const Defaults& defaults) : DS_FX_Constructor(defaults), centre(PictureMiddle()) {}

void DS_CentralBased::CreateDeviceResources(IDirect3DTexture9* mask)
{
    // Runs once for an object: with the flag set, later calls keep a centre that has been moved.
    // The flag is already true when the observers are told.
    if (!placementFlag) {
        centre.value = PictureMiddle();
        placementFlag = true;
        centre.NotifyControls(nullptr);
    }
    DS_FX_Constructor::CreateDeviceResources(mask);
}

D3DXVECTOR2 DS_CentralBased::ViewPictureSize()
{
    // With sides of 1 the divisions by this size leave the centre in picture units instead of
    // dividing by zero.
    if (!g_currentView) return D3DXVECTOR2(1, 1);
    return D3DXVECTOR2(static_cast<float>(SafeSide(g_currentView->targetWidth)),
                       static_cast<float>(SafeSide(g_currentView->targetHeight)));
}

void DS_CentralBased::SetCentreParams(DS_2D_Light& context)
{
    if (!Effect()) return;
    SetCommonParams(context);
    const D3DXVECTOR2 size = ViewPictureSize();
    const float fractions[2] = {centre.value.x / size.x, centre.value.y / size.y};
    SetEffectFloats(Effect(), "Center", fractions, 2);
}

D3DXVECTOR2 DS_CentralBased::CentreInPlacement() const
{
    const double width = SafeSide(g_picturePlacement.pictureWidth), height = SafeSide(g_picturePlacement.pictureHeight);
    return D3DXVECTOR2(static_cast<float>(centre.value.x / width), static_cast<float>(centre.value.y / height));
}

void DS_CentralBased::WriteCentralPart(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_CentralBased");
    WriteCentre(archive, centre.value);
    WriteFields(archive);
}

void DS_CentralBased::ReadCentralPart(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadCentre(archive, centre.value);
    DS_FX_Constructor::ReadFields(archive);
}

// [line] ---------------------------------------------------------------------------
DS_LineBased::DS_LineBased(const Defaults& defaults) : DS_CentralBased(defaults) {}

void DS_LineBased::CreateDeviceResources(IDirect3DTexture9* mask)
{
    // The centre must be settled first, since the line equations are computed from it.
    DS_CentralBased::CreateDeviceResources(mask);
    ComputeLines();
}

void DS_LineBased::ComputeLines()
{
    const D3DXVECTOR2 size = ViewPictureSize();
    const D3DXVECTOR3 c = centre.value;
    const D3DXVECTOR4& u = line.XAxis();
    const D3DXVECTOR4& w = line.YAxis();
    const D3DXVECTOR2 p0(c.x / size.x, c.y / size.y);
    // The axes have y upwards while picture y grows downwards, hence the minus on the y parts here
    // and for p2.
    const D3DXVECTOR2 p1((c.x + u.x) / size.x, (c.y - u.y) / size.y);
    const D3DXVECTOR2 p2((c.x + w.x) / size.x, (c.y - w.y) / size.y);
    const float a = p0.y - p1.y, b = p1.x - p0.x;
    lineNormal = LineThrough(p0, p1, std::sqrt(a * a + b * b));
    // Uses the normal just stored, so the order matters: a degenerate first line has length 0 and
    // makes this equation zero as well.
    lineTransverse = LineThrough(p0, p2, std::sqrt(lineNormal.x * lineNormal.x + lineNormal.y * lineNormal.y));
}

void DS_LineBased::SetLineParams(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    SetCentreParams(context);
    const D3DXVECTOR2 size = ViewPictureSize();
    const D3DXVECTOR4& u = line.XAxis();
    const D3DXVECTOR4& w = line.YAxis();
    // Dividing by unequal sides changes an axis's length and slope, so it is normalised
    // afterwards. On a 200 x 100 picture the axis (0.6, 0.8) becomes (0.003, -0.008), then about
    // (0.351, -0.936). The second argument replaces a vector that cannot be normalised.
    const D3DXVECTOR2 across = NormalizeOr(D3DXVECTOR2(w.x / size.x, -w.y / size.y), D3DXVECTOR2(0, 1));
    const D3DXVECTOR2 along = NormalizeOr(D3DXVECTOR2(u.x / size.x, -u.y / size.y), D3DXVECTOR2(1, 0));
    SetEffectFloats(effect, "Ln", lineNormal, 3);
    SetEffectFloats(effect, "Lt", lineTransverse, 3);
    SetEffectFloats(effect, "t", across, 2);
    SetEffectFloats(effect, "n", along, 2);
}

void DS_LineBased::WriteLinePart(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_LineBased");
    WriteParam(archive, line);
    WriteCentre(archive, centre.value);
    WriteFields(archive);
}

// Reading leaves the two line equations as they were; they follow the new centre once ComputeLines
// runs, as it does during device setup.
void DS_LineBased::ReadLinePart(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadParamDirect(archive, line);  // the axes are recomputed only by copies
    ReadCentre(archive, centre.value);
    DS_FX_Constructor::ReadFields(archive);
}
