/*
 * Keeps a font description and stores its four values in a fixed order that Write and Read share.
 */
#include "params/FontMediaParam.h"

namespace {

constexpr int32_t kDefaultHeight = 32;
constexpr uint32_t kDefaultWeight = 700;
constexpr int32_t kDefaultThird = 0;
constexpr const wchar_t* kDefaultFace = L"Arial";

}  // namespace

FontMediaParam::FontMediaParam()
    : height(kDefaultHeight), weight(kDefaultWeight), third(kDefaultThird), faceName(kDefaultFace)
{
}

void FontMediaParam::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteInt(height);
    archive.WriteUInt(weight);
    archive.WriteInt(third);
    archive.WriteString(faceName);
}

bool FontMediaParam::Read(DS_IOF_Virtual& archive)
{
    bool all = archive.ReadInt(height);
    // The read stands left of &&, so it still runs after an earlier failure and the later fields
    // keep their turn.
    all = archive.ReadUInt(weight) && all;
    all = archive.ReadInt(third) && all;
    return archive.ReadString(faceName) && all;
}
