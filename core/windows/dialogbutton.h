#pragma once
// What a modal window needs of the buttons inside it: whether a button is
// its default (Enter) or cancel (Escape) button, the click those keys make,
// and the activation a hot key makes. The button widget implements it.

#include "core/windows/window.h"

class TDialogButton {
public:
    virtual ~TDialogButton() = default;

    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // Sends the button's message and runs its action; true when the action
    // took the button out of the window tree.
    virtual bool Click() = 0;
    // What a release over the button does: sound, click, toggling; true
    // when the button keeps its present state.
    virtual bool Activate() = 0;
};

// `window` as a button; null for any other window.
inline TDialogButton* AsDialogButton(TWindow* window)
{
    return dynamic_cast<TDialogButton*>(window);
}
