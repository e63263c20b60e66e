#pragma once
// What the window script's functions ask of the widgets they act on by
// name: the label of a text or a button, the picture of an image, the
// action and toggle of a button, the shown layer of a layered window. The
// widget classes implement these; a window that implements none of them is
// "of another class" to the script functions, which then do nothing (or
// answer false).

#include "core/platform/tstring.h"

#include <memory>

class TLuaFunction;
class TTexture;
class TWindow;

// A text window (its text) or a button (its label).
class TScriptLabel {
public:
    virtual ~TScriptLabel() = default;
    virtual TString GetLabel() const = 0;
    virtual void SetLabel(const TString& label) = 0;
};

class TScriptImage {
public:
    virtual ~TScriptImage() = default;
    // `texture` may be empty (the file did not load); `scale` as given.
    virtual void SetImage(const std::shared_ptr<TTexture>& texture, float scale) = 0;
    virtual bool HasImage() const = 0;
};

class TScriptButton {
public:
    virtual ~TScriptButton() = default;
    // The button's action becomes a script action running `command`,
    // which the button keeps (and releases with itself).
    virtual void SetCommand(std::unique_ptr<TLuaFunction> command) = 0;
    // The toggled-on state of a toggle or radio button.
    virtual bool GetToggleState() const = 0;
    virtual void SetToggleState(bool on) = 0;
};

class TScriptLayers {
public:
    virtual ~TScriptLayers() = default;
    // Shows the children of that layer.
    virtual void SetCurrentLayer(int layer) = 0;
};

// `window` as one of the above; null when it is none (or null).
template <class T> T* AsScriptWidget(TWindow* window)
{
    return dynamic_cast<T*>(window);
}
