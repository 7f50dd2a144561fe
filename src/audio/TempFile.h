// Files the sound code writes to the temporary folder for DirectShow to play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// GetTempPathW joined with SanitisedTempFileName(kind, entryIndex, documentPath); empty
// when the temporary folder is unknown.
std::wstring TempFilePathFor(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath);
// Writes `size` bytes to `path`, replacing the file; false when it cannot (an empty path).
bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size);
