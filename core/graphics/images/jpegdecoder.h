#pragma once
// JPEG files through libjpeg-turbo, read through the engine's file layer.

#include "core/graphics/images/decodedimage.h"
#include "core/platform/tstring.h"

// Decodes baseline and progressive JPEGs, colour or greyscale, into the
// common buffer (see decodedimage.h) with alpha 255 and zero padding;
// hasAlpha is false. Data ending early is completed by an end marker (a
// warning in the log). Any library error (empty file, corrupt data, a
// colour space that does not convert to RGB, the 16 MiB working-memory
// cap) and an oversized image fail the load with a log line. Reentrant.
bool DecodeJpegTexture(const TString& name, TDecodedImage& image);
