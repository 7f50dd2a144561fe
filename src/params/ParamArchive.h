// Stored forms of parameter values: owners write the bare value with the primitive of
// its type, and read it back one of two ways, as each owner's class defines:
// - ReadParamDirect stores into `value`: no control is called, derived values stay
//   as they were until the parameter is next set, assigned or copied;
// - ReadParamChanged passes the value to the setter with a null sender: controls are
//   called when it differs, so derived values follow.
// Neither touches the undo history. A read that answers false changed nothing.
//
// Primitives: unsigned int as uint32; int as int32; unsigned long (a colour
// 0x00BBGGRR) as int32; float as float; D3DXVECTOR3 as three floats x, y, z (read as
// one value: all three or none); tagPOINT as a point; ds_string as a string.
#pragma once

#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <cstdint>

// [values] -------------------------------------------------------------------
inline void WriteStoredValue(DS_IOF_Virtual& archive, const unsigned int& v) { archive.WriteUInt(v); }
inline void WriteStoredValue(DS_IOF_Virtual& archive, const int& v) { archive.WriteInt(v); }
inline void WriteStoredValue(DS_IOF_Virtual& archive, const unsigned long& v)
{
    archive.WriteInt(static_cast<int32_t>(v));
}
inline void WriteStoredValue(DS_IOF_Virtual& archive, const float& v) { archive.WriteFloat(v); }
inline void WriteStoredValue(DS_IOF_Virtual& archive, const D3DXVECTOR3& v)
{
    archive.WriteFloat(v.x);
    archive.WriteFloat(v.y);
    archive.WriteFloat(v.z);
}
inline void WriteStoredValue(DS_IOF_Virtual& archive, const POINT& v) { archive.WritePoint(v); }
inline void WriteStoredValue(DS_IOF_Virtual& archive, const ds_string& v) { archive.WriteString(v); }

inline bool ReadStoredValue(DS_IOF_Virtual& archive, unsigned int& v) { return archive.ReadUInt(v); }
inline bool ReadStoredValue(DS_IOF_Virtual& archive, int& v) { return archive.ReadInt(v); }
inline bool ReadStoredValue(DS_IOF_Virtual& archive, unsigned long& v)
{
    int32_t stored = 0;
    if (!archive.ReadInt(stored)) return false;
    v = static_cast<uint32_t>(stored);
    return true;
}
inline bool ReadStoredValue(DS_IOF_Virtual& archive, float& v) { return archive.ReadFloat(v); }
// All three components or none: a cut or a non-finite component keeps the whole point.
inline bool ReadStoredValue(DS_IOF_Virtual& archive, D3DXVECTOR3& v)
{
    D3DXVECTOR3 read = v;
    const bool x = archive.ReadFloat(read.x);
    const bool y = archive.ReadFloat(read.y);
    const bool z = archive.ReadFloat(read.z);
    if (!(x && y && z)) return false;
    v = read;
    return true;
}
inline bool ReadStoredValue(DS_IOF_Virtual& archive, POINT& v) { return archive.ReadPoint(v); }
// A stored length of 0 leaves the string as it was (and answers true).
inline bool ReadStoredValue(DS_IOF_Virtual& archive, ds_string& v) { return archive.ReadString(v); }

// [params] -------------------------------------------------------------------
template <class T>
void WriteParam(DS_IOF_Virtual& archive, const MediaParamTB<T>& param)
{
    WriteStoredValue(archive, param.value);
}

// Stores the read value directly; no control is called.
template <class T>
bool ReadParamDirect(DS_IOF_Virtual& archive, MediaParamTB<T>& param)
{
    return ReadStoredValue(archive, param.value);
}

// Passes the read value to the setter with a null sender (controls hear of a change).
template <class T>
bool ReadParamChanged(DS_IOF_Virtual& archive, MediaParamT<T>& param)
{
    T read = param.value;
    if (!ReadStoredValue(archive, read)) return false;
    param.SetValue(read, nullptr);
    return true;
}
