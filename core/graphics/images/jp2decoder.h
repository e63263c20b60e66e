#pragma once
// JPEG 2000 images, JP2 files and raw codestreams, through OpenJPEG, read
// through the engine's file layer.

#include "core/graphics/images/decodedimage.h"
#include "core/platform/tstring.h"

// Decodes into the common buffer (see decodedimage.h). Grey images (one
// component, or the grey colour space) give blue = green = red; the other
// images take red, green and blue from components 0, 1 and 2. The opacity
// component (one flagged as alpha, else the second of a grey image or the
// fourth of a colour one) sets hasAlpha; without it alpha is 255. A colour
// component that is missing or does not cover the image reads as 0.
// Samples of fewer than 8 bits are scaled up by a left shift, of more by a
// right shift; signed samples are offset to unsigned first. Each row's last
// pixel is repeated to the right edge and the last row to the bottom.
// False (with a log line) for an unknown format, an oversized image, more
// than four components or a decode failure.
bool DecodeJp2Texture(const TString& name, TDecodedImage& image);
