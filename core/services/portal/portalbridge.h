#pragma once
// The bridge to a game portal's host (MSN or Zylom): the game reports its
// progress as text commands posted to the host, hands control to the host
// at breaks, and obeys the numbered messages the host sends back (resume,
// restart, back to the menu, wait, mute). Free functions over one
// module-wide state record; the portal state handler on the game-state bus
// is the game's only way in.
//
// The host is the program that started us with "-wnd=": it gave us one end
// of a connected local socket as an inherited descriptor, and whatever
// arrives on it is the host speaking. There is no listening socket and no
// name to connect to, so only a process that held the descriptor before we
// started can talk to us; the peer is therefore not checked further.
//
// Commands go out as WM_USER messages, 8 bytes of the text (NUL included,
// padded with zeros) per message: bytes 0 to 3 as the first parameter and
// 4 to 7 as the second, each a little-endian 32-bit value.
//
// Everything but the mode queries does nothing (or answers false or 0)
// unless MSN or Zylom mode is on. Main thread only.

#include "core/platform/tstring.h"

#include <cstdint>

// The longest command text posted; a longer one is refused with a log line
// rather than cut, so the host never sees half a command.
constexpr int kMaxHostCommandLength = 4096;
// Shortest time between two "ScoreBroadcast" commands, in milliseconds.
constexpr uint32_t kScoreBroadcastIntervalMs = 5000;

// The portal modes: flags only (the state handler is added by EnableMsnMode
// and kin, portal.h).
void SetPortalMsnMode();
void SetPortalZylomMode();
bool IsMsnMode();
bool IsZylomMode();

// Posts `text` to the host. With "-pq=" nothing is posted (the host there
// reads no commands); the game counts as running from then on. In Zylom
// mode `handToHost` is ignored.
void PostHostCommand(const TString& text, bool handToHost);

// The commands. Scores and levels are the game's integers; times are the
// portal clock in whole seconds.
void PortalScoreSubmit(int score);
// Ends the game: the portal clock stops until the host starts the next.
void PortalGameEnd();
// At most one per kScoreBroadcastIntervalMs, only while a game runs.
void PortalScoreBroadcast(int score);
void SetPortalLevel(int level, int sublevel);
void PortalGameBreak();
// `mode` is escaped for the command's XML and quotes.
void PortalGameReady(const TString& mode);
// MSN only, before "SessionReady"; `percent` clamped to 0..100.
void PortalLoadBroadcast(int percent);
// Once per run.
void PortalSessionReady();
void PortalGamePause(bool pause);
// Zylom: "Restart" once the "-com_interval" has passed and a score was
// submitted.
void PortalRestartIfDue();

// A numbered message from the host (the "windowmessage" state).
void OnHostWindowMessage(int number);

void HandControlToHost();
void TakeControlFromHost();

// Quiets the game (master volume 0, the volume kept) while the host waits
// or holds it, the game is paused, a mute was asked for, or (outside Zylom
// mode) no game runs; restores the kept volume when none of that holds.
void UpdatePortalMute();
void SetHostMute(bool mute);
bool IsHostMuted();
// While the bridge keeps the game quiet, a master volume the game asks for
// (a fade, the menu, a level's start) is not applied but kept, and the
// unmute restores it: true then. False when the bridge is not muting (the
// caller applies the volume itself).
bool KeepPortalVolume(float volume);

// The host's requests, answered once each (read and cleared).
bool QueryPortalJumpToMenu();
bool QueryPortalRestart();
bool IsHostHoldingGame();
// Milliseconds the host has held the game in finished holds.
uint32_t GetPortalPausedTime();

// Seconds of play after which Zylom may restart; negative: never.
void SetComInterval(int seconds);
bool ComIntervalElapsed();

// Back to the start-up state: no mode, nothing requested, the clock paused
// at 0. For tests, which run several portal sessions in one process.
void ResetPortalBridge();
