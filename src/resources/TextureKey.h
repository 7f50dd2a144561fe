// TextureKey: the name under which the resource manager keeps a texture that an object
// generates or edits (effect masks, bump maps, text). A GUID, a name and a flag; maps
// keyed by it compare the GUID's 16 bytes as laid out in memory (unsigned), and the
// name and flag take no part in lookups.
//
// Stored form: the GUID as a string, string name, bool flag.
#pragma once

#include "stream/Archive.h"

#include <windows.h>

#include <cstring>

struct TextureKey {
    GUID guid = GUID_NULL;
    ds_string name;
    bool flag = true;

    // A fresh key: a new GUID (GUID_NULL when none can be had).
    static TextureKey Fresh(const ds_string& name = {});

    // Each field that was read is stored; a GUID text that is not a GUID gives GUID_NULL.
    void Read(DS_IOF_Virtual& archive);
    void Write(DS_IOF_Virtual& archive) const;

    friend bool operator<(const TextureKey& a, const TextureKey& b)
    {
        return std::memcmp(&a.guid, &b.guid, sizeof(GUID)) < 0;
    }
};
