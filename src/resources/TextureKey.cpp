/*
 * Makes texture keys with a new GUID and moves their three fields through an archive, read in
 * exactly the order in which they are written.
 */
#include "resources/TextureKey.h"

#include <objbase.h>

TextureKey TextureKey::Fresh(const ds_string& name)
{
    TextureKey key;
    if (FAILED(CoCreateGuid(&key.guid))) key.guid = GUID_NULL;
    key.name = name;
    return key;
}

void TextureKey::Read(DS_IOF_Virtual& archive)
{
    ReadGuid(archive, guid);
    archive.ReadString(name);
    archive.ReadBool(flag);
}

void TextureKey::Write(DS_IOF_Virtual& archive) const
{
    WriteGuid(archive, guid);
    archive.WriteString(name);
    archive.WriteBool(flag);
}
