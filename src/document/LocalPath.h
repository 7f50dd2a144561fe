// The one check every document path passes before the player opens, copies or maps it.
#pragma once

#include <string>

// True for a path a document may name: not UNC or device namespace (two leading
// separators of either kind, "\??\"), not on a remote drive, and not ending in a
// reserved device name (CON, NUL, COM1 ...). Empty paths are refused.
bool IsLocalPlainPath(const std::wstring& path);
