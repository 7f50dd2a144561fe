// DS_IOF_Item: the root of every class the scene document stores.
#pragma once

#include "stream/Archive.h"

class DS_IOF_Item {
public:
    virtual ~DS_IOF_Item() = default;
    // Writes the class's stored form: class name, int32 version, own fields, base part.
    virtual void Write(DS_IOF_Virtual& archive) const = 0;
};
