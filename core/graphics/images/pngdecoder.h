#pragma once
// PNG files through libpng, read through the engine's file layer (loose
// files, pack entries and memory blocks alike).

#include "core/graphics/images/decodedimage.h"
#include "core/platform/tstring.h"

// Decodes every colour type and bit depth into the common buffer (see
// decodedimage.h); the padding outside the image is zero. hasAlpha is true
// for grey-with-alpha and RGBA images and for palette images with a
// transparency chunk; an RGB or grey image with one gets its transparent
// colour as alpha 0 but reports no alpha. A gAMA chunk is corrected to the
// screen gamma 2.2. False on a missing file, a bad signature, an oversized
// image or any library error (truncation included); nothing is logged and
// `image` is left empty. Reentrant.
bool DecodePngFile(const TString& name, TDecodedImage& image);
