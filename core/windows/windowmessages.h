#pragma once
// Type codes of the messages windows send one another and their scripts
// (TMessage::GetType). Scripts know them by the same names.

enum TWindowMessageType : int {
    kGeneric = 0,
    kCloseWindow = 1,   // text: id string of the modal window to close down to
    kDefaultAction = 2, // Enter or Escape that no default or cancel button took
    kButtonPress = 3,   // text: the button's name
    kPressAnyKey = 4,   // "mouse:up" or "raw:" and the key byte, unhandled at a modal window
    kQuitNow = 5,       // delivering it quits the program
    kModalClosed = 6,   // text: id string of the modal window that closed
    kTextEditChanged = 7,
    kCommandOnly = 8,
    kSliderValChanged = 9,
    kSliderMouseUp = 10,
    kSliderPageUp = 11,
    kSliderPageDown = 12,
    kUserMessageBase = 1000, // the game's own types start here
};
