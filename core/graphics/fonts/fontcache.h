#pragma once
// Vector fonts by name, each loaded once and kept until ClearFontCache
// (the platform calls it when it goes). A name is read as a font file;
// when that file does not open, "fonts/default.mvec" is read instead, and
// when neither opens the font built into the program serves. The name
// "__DEFAULT" (and the empty name) is the built-in font itself. A missing
// file is tried once: the fallback is cached under the requested name.
//
// Main thread only. The glyph outlines of a cached font stay valid until
// ClearFontCache, which also drops the vector drawer's cached glyphs.

#include "core/platform/tstring.h"

#include <cstddef>
#include <cstdint>

class TVectorFont;

// The font for a name; null only when no font object could be made (logged
// as "Font not found: <name>").
TVectorFont* LoadVectorFont(const TString& name);
void ClearFontCache();

// The built-in "MVC4" image and its size in bytes.
const uint8_t* GetBuiltinFontImage(size_t& size);
