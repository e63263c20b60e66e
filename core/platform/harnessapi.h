#pragma once
/* What the program offers a test-harness module ("qzHarness.dll" in the
 * assets folder). The module exports
 *
 *   uint32_t TestHook(const char** commandLine);
 *
 * called once, first thing at start-up, on the main thread, with the
 * address of the command-line pointer: it may point it at a text of its own
 * (which must stay valid until the program ends). It returns a window
 * handle of its own (os window registry, 0 for none), which is posted the
 * quit message at shutdown.
 *
 * The entry points below are exported by the executable; any thread may
 * call them. With the window registry's HmFindWindow and HmPostMessage
 * (core/os/window/windowexports.h) a harness drives the program as another
 * thread posting input to the main window would. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t (*THmTestHook)(const char** commandLine);

/* From within TestHook only: the process clock becomes one that starts at
 * `startMs` and moves only as the program sleeps, so the start-up seeds and
 * every timed step repeat from run to run. */
void HmUseFakeClock(uint32_t startMs);

/* Asks the running program, on its main thread between two frames:
 *   "frames"        idle passes of the main loop so far
 *   "capture PATH"  the front buffer as a PNG at PATH: "ok" or "failed"
 *   "size"          "DW DH CW CH": the display's size and the main window's
 *                   client size (posted input is in client pixels)
 *   "shown NAME"    "1" when a window of that name is shown, else "0"
 *   "state NAME"    "=" and the state description of the first window of
 *                   that name (a text's or a button's label, a game's
 *                   board as lines), or "none" when there is no such window
 *   "arm PATH\nNAME\nWORDS"
 *                   arms a capture that the main thread makes itself: the
 *                   front buffer as a PNG at PATH at the first idle pass
 *                   after a frame drawn while the state of the window NAME
 *                   holds WORDS: "ok", or "failed" when a part is missing
 *                   (the captures armed before are dropped either way)
 *   "arm_after MS PATH\nNAME\nWORDS"
 *                   arms a capture as "arm" does, of the first frame drawn
 *                   MS ms (1 to 600000, the program's clock) or more after
 *                   the state of the window NAME was first seen holding
 *                   WORDS, whatever it holds by then: "ok", or "failed"
 *                   when a part is missing; the captures armed before stay
 *                   armed, so that a few can follow one moment
 *   "armed"         "1" while an armed capture waits, "failed" when one
 *                   could not be saved, else "0"
 * The reply is copied to `reply` (NUL-terminated, cut to `replySize`).
 * Returns 1 when answered, 0 when not within `timeoutMs` (real time) or
 * when the request is unknown. */
int HmHarnessRequest(const char* request, char* reply, int replySize, uint32_t timeoutMs);

#ifdef __cplusplus
}
#endif
