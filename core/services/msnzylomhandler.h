#pragma once
// The portal state handler: one joins the game-state bus for each portal
// mode switched on, to pass the states that matter to the portal host and
// to answer the bus's questions from the host's side. The host bridge it
// talks to joins with the score and portal services; until then the
// handler consumes no state and holds nothing.

#include "core/platform/gamestatehandler.h"

class TMsnZylomHandler : public TGameStateHandler {
public:
    TMsnZylomHandler();
    ~TMsnZylomHandler() override;

    // False: every state goes on to later handlers and the bus.
    bool SetState(const char* name, const char* value) override;
};
