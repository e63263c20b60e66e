#pragma once
// Reads an animation description in the binary ".anm" format. Integers are
// signed 32-bit and floats 32-bit IEEE, both little-endian; a string is an
// int32 byte count and that many bytes (a count of 0 or less is the empty
// string). Tags are four bytes compared exactly:
//
//   "ANIM"  int32 (unused), int32 version, string name, string source
//   "IMGN"  int32 regx, regy, width, height; version 1 only: four floats
//           (skipped); string image name, string mask name
//   "FRMS"  int32 frame count, then per frame: int32 regx, regy, x, y, w, h;
//           version 2 and later: float alpha; six floats a..f of the
//           transform; string name; int32 anchor count, then per anchor
//           int32 x, y, string name
//   "SCRP"  (optional) string script; without it the default script is made
//
// Every count and length is checked against the bytes left: a file that
// claims more than it holds is rejected whole.

#include "core/graphics/sprites/animsequence.h"

#include <cstddef>
#include <cstdint>

// Fills `sequence` from `size` bytes at `data`; log lines name
// sequence.mFileName. False (logged) for a wrong tag or a damaged or
// truncated description.
bool ParseAnimationAnm(const uint8_t* data, size_t size, TAnimSequence& sequence);
// The same for the engine file `path`; false (logged) when it cannot be
// opened.
bool ReadAnimationAnm(const TString& path, TAnimSequence& sequence);
