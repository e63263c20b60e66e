#pragma once
// The draw state's debug overlay (Alt+F1) shows its figures as marked-up
// text. Graphics cannot reach the text layout, which lives above it, so
// the program installs the drawer here at start-up.

// Makes the overlay text drawn through a text layout: red, at size 16, in
// a 512 x 512 box at the top-left corner of the screen.
void InstallTextOverlay();
