#pragma once
// What the platform's window procedure and event pump ask of the display
// handler: device state, full screen, and where the pointer is. The
// renderer provides it once it exists; until then the platform has none
// and every caller takes its "no display" path.

class TDisplayHandler {
public:
    virtual ~TDisplayHandler() = default;
    // False while the display device is lost.
    virtual bool CheckDevice() = 0;
    // Rebuilds a lost device.
    virtual void Restore() = 0;
    virtual bool IsFullScreen() const = 0;
    // True when the switch succeeded.
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // Current pointer position relative to the screen rectangle.
    virtual void GetMousePosition(int& x, int& y) = 0;
    // Called when the window loses activation.
    virtual void ResetWorkingCount() = 0;
};
