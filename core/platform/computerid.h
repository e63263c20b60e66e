#pragma once
// The machine identifier that binds a cheat code to one computer: 16
// characters derived from the first network adapter's hardware address, or
// from a fresh GUID when there is no adapter (then it changes every run).
// Odd positions (from 1) hold character codes 64-95, even ones 66-80.

#include "core/platform/tstring.h"

TString MakeComputerId();
