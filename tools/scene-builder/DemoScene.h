// The demo scene the saver embeds: built with the classes' own Write operations.
//
// Each slide is one function in DemoScene.cpp; a class that arrives adds a slide (or
// objects to one) there, and its pictures, effects and sounds are linked through the
// builder's resource manager so the document carries them.
#pragma once

#include "resources/DocResManager.h"
#include "slides/SlideShow.h"

#include <string>

struct DemoContent {
    std::wstring picturesDir;  // the pictures made by content/pictures/make-pictures.sh
    std::wstring soundsDir;    // the compressed sounds made by content/sounds/make-sounds.sh
    std::wstring effectsDir;   // the packed effects (<name>.fxo) of content/effects
};

// Fills `show` with the demo's slides; every file a slide links is registered with
// `manager`. False (with a message on stderr) when a content file is missing.
bool BuildDemoScene(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show);
