#pragma once
// Plays the mini-games from their state descriptions (the text a game
// window's DescribeState gives): each call reads one description and plans
// the next moves towards the solution. The runner makes them, reads the
// state again and asks for more until the game says it is solved, so a
// plan may be a single move when the game animates between moves.
//
// A description's first line names the game, then "solved 0|1" and, while
// clicks would be lost, "busy 1"; the other lines describe the pieces, each
// ending in the point (main-window client pixels) to click:
//   flipsaw, squares  "tile X Y HX HY PX PY" (in cell X, Y; home cell HX, HY)
//                     and "empty X Y"
//   gridrotate        "tile X Y TURNS PX PY" (clicks to stand it upright)
//   pairs             "card SLOT FACE UP PX PY"
//   keys              "card SLOT KEY UNLOCKED PX PY" and "keyhole KEY PX PY"
//                     (a key is dragged to the keyhole of its name)
//   jigsaw            "piece ID PX PY HX HY" (dragged from PX PY to HX HY)
//                     and "turn ID N" (N right clicks while it is held)
//   spotdiff          "diff ID FOUND PX PY"

#include <string>
#include <vector>

namespace harness {

struct TMove {
    bool drag = false; // else a click at x, y
    int x = 0;
    int y = 0;
    int x2 = 0; // a drag's end
    int y2 = 0;
    int turns = 0; // right clicks while a dragged piece is held
    bool operator==(const TMove&) const = default;
};

struct TPlan {
    std::string game;
    bool solved = false;
    bool busy = false;  // wait and read again
    bool popup = false; // a window over the game wants Enter first
    std::vector<TMove> moves;
};

// False with `error` for an unknown game, a malformed line, or a board
// that has no way on (nothing to move though unsolved, an unsolvable
// slide).
bool PlanMoves(const std::string& state, TPlan& plan, std::string& error);

} // namespace harness
