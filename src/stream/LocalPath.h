// The one check every document path passes before the player opens, copies or maps it.
#pragma once

#include <string>

// True for a path a document may name: not UNC or device namespace (two leading
// separators of either kind, "\??\"), no colon but a leading drive letter's (so no
// URL such as "http:" or "file:", and no alternate data stream), not on a remote
// drive, and not ending in a reserved device name (CON, NUL, COM1 ...). Empty paths
// are refused. Every path a document names passes here before DirectShow, D3DX or a
// file or module API sees it.
bool IsLocalPlainPath(const std::wstring& path);

// The plain file name under which a file named after a document path is written to the
// temporary folder: "<kind>-<entryIndex>-<name>", where name is the path's last
// component with every character a file name may not hold (controls, < > : " / \ | ? *)
// replaced by '_', trailing dots and spaces dropped and cut to 96 characters. The
// prefix keeps entries apart and keeps the name from being a device name; the same
// entry gets the same name on every run, so each run overwrites what the last left.
std::wstring SanitisedTempFileName(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath);
