/*
 * A game-state handler that holds nothing and consumes no state, so every state passes on.
 */
#include "core/services/msnzylomhandler.h"

TMsnZylomHandler::TMsnZylomHandler() = default;

TMsnZylomHandler::~TMsnZylomHandler() = default;

bool TMsnZylomHandler::SetState(const char* name, const char* value)
{
    return false;
}
