/*
 * Draws the picture displaced by a constant offset, turning stored pixel shifts into fractions of
 * the current picture size at each draw. Saving and loading put the object's own fields before the
 * base part, in matching order.
 */
#include "effects/fullscreen/BackgroundCopy.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

namespace {

constexpr DS_FX_Constructor::Defaults kDefaults{75, 0, 1.0f};
constexpr int32_t kWrittenVersion = 1;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_BackgroundCopy, L"DS_BackgroundCopy");

DS_BackgroundCopy::DS_BackgroundCopy() : DS_FX_Constructor(kDefaults) {}

void DS_BackgroundCopy::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BackgroundCopy");
    archive.WriteInt(kWrittenVersion);
    shift.Write(archive);
    WriteParam(archive, yFlag);
    WriteParam(archive, xFlag);
    WriteFields(archive);
}

// The version is ignored, so one layout serves for all. The y flag comes before the x flag, as in
// Write.
void DS_BackgroundCopy::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    shift.Read(archive);
    ReadParamDirect(archive, yFlag);
    ReadParamDirect(archive, xFlag);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_BackgroundCopy::Render(DS_2D_Light& context)
{
    if (!Effect()) return;
    // Picture fractions; a missing picture (side 0) counts as 1 so the offset stays finite.
    float offset[2] = {static_cast<float>(shift.extra1.value / SafeSide(context.GetImageWidth())),
                       static_cast<float>(shift.extra2.value / SafeSide(context.GetImageHeight()))};
    // A shift of 192 in a picture 1920 wide is 0.1, or 1.1 with the flag. Any nonzero flag counts
    // as set.
    if (xFlag.value != 0) offset[0] += 1.0f;
    if (yFlag.value != 0) offset[1] += 1.0f;
    SetEffectFloats(Effect(), "offset", offset, 2);
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_BackgroundCopy::Clone() const
{
    return std::make_unique<DS_BackgroundCopy>(*this);
}
