#pragma once
// Script files read through the engine's file layer, so luaL_loadfile and
// with it loadfile, dofile, require and compiled script code reach loose
// assets, pack entries, memory blocks and the data folders by virtual name.

#include "scriptfile.h"

class TFile;

class TEngineScriptFileOpener : public TScriptFileOpener {
public:
    // Opens `name` in the engine's binary or text read mode; null (errno
    // ENOENT) when it does not resolve.
    std::unique_ptr<TScriptFile> Open(const char* name, bool binary) override;
};

// Installs the engine opener for the runtime's file loading (once; later
// calls do nothing).
void UseEngineFilesForScripts();
