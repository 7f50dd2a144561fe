// Reads an effect description (content/effects/README.md describes the format) and its
// includes into an EffectDescription. Every malformed line is reported with its file
// and line; parsing goes on after an error where the structure allows, so one run
// lists several mistakes.
#pragma once

#include "Diagnostics.h"
#include "EffectDescription.h"
#include "SourceFiles.h"

#include <string>

EffectDescription ParseDescription(const std::string& path, const SourceProvider& files, DiagnosticList& errors);
