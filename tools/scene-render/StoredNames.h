// The class name a stored item writes first: the name the document gives its class.
#pragma once

#include "stream/IOF_Item.h"

#include <string>

std::string StoredClassName(const DS_IOF_Item& item);
