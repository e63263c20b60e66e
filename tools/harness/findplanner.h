#pragma once
// Plays a hidden-object scene from its state description and the scene's
// manifest. The description (the scene window's DescribeState):
//   hidden
//   solved 0|1
//   popup 1 | busy 1          (while something lies over the scene)
//   picture PATH              (the scene's PSD file in the assets folder)
//   origin X Y                (where the picture's corner is on screen)
//   object CX CY NEEDS        (each object still to find: its centre on
//                              the picture; NEEDS 1: it wants an item)
// The manifest is the scene generator's list of layers, one a line:
//   <label> <centre x> <centre y> <hit x> <hit y>
// An object is known by its centre; the click goes to its layer's hit
// point, a pixel of it that nothing covers.

#include "tools/harness/solvers.h"

#include <string>

namespace harness {

// The picture the description names; empty when it names none.
std::string PictureOf(const std::string& state);
// The manifest's path for a picture: the extension becomes ".objects".
std::string ManifestOf(const std::string& picture);

// One click at a time: on the first object that needs nothing, else on
// the first that needs an item (its item is found by then). A popup or a
// busy scene plans no click. False with `error` for a malformed
// description or an object the manifest has no point for.
bool PlanFind(const std::string& state, const std::string& manifest, TPlan& plan, std::string& error);

} // namespace harness
