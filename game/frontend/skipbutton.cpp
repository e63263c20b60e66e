/*
 * Supplies the skip button's destructor and factory; all behaviour comes from TButton.
 */
#include "game/frontend/skipbutton.h"

CSkipButton::~CSkipButton() = default;

TWindow* CSkipButton::Create()
{
    return new CSkipButton();
}
