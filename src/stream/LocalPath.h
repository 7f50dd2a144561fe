// The one check every document path passes before the player opens, copies or maps it,
// and the one place that says where a relative document path lies: the program's own
// folder, never the current directory.
#pragma once

#include <string>

// True for a path a document may name: not UNC or device namespace (two leading
// separators of either kind, "\??\"), no colon but a leading drive letter's (so no
// URL such as "http:" or "file:", and no alternate data stream), not on a remote
// drive, and not ending in a reserved device name (CON, NUL, COM0-COM9, LPT0-LPT9 and
// their superscript-digit forms COM¹-COM³, LPT¹-LPT³ ...). Empty paths are refused.
// Openers call ResolveDocumentPath, which applies this check.
bool IsLocalPlainPath(const std::wstring& path);

// Where the player opens a document path: empty when IsLocalPlainPath refuses it; a
// fully qualified path ("C:\dir\x.png") as it is; any other path inside the program's
// own folder: a name or relative path ("common_res.dll", "pictures\lake.png") is
// appended to the folder and a rooted one ("\x.png") takes the folder's drive. A
// drive-relative path ("C:x.png") is refused. So nothing the player opens depends on
// the current directory, and a bare module name never sends the loader down the DLL
// search path (PATH included, which may hold network folders).
std::wstring ResolveDocumentPath(const std::wstring& path);

// The program's full module path, and its folder with the trailing separator (both
// empty if the path cannot be read).
std::wstring ProgramFilePath();
std::wstring ProgramFolderPath();

// The plain file name under which a file named after a document path is written to the
// temporary folder: "<kind>-<entryIndex>-<name>", where name is the path's last
// component with every character a file name may not hold (controls, < > : " / \ | ? *)
// replaced by '_', trailing dots and spaces dropped and cut to 96 characters. The
// prefix keeps entries apart and keeps the name from being a device name; the same
// entry gets the same name on every run, so each run overwrites what the last left.
std::wstring SanitisedTempFileName(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath);
