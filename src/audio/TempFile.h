// Files the sound code writes to the temporary folder for DirectShow to play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// GetTempPathW joined with SanitisedTempFileName(kind, entryIndex, documentPath).
std::wstring TempFilePathFor(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath);
// Writes `size` bytes to `path`, replacing the file; false when it cannot.
bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size);
