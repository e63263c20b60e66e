#pragma once
// The credits roll ("CreditsWindow"): a text file of credits laid out in
// three columns, scrolled upward in an endless loop.
//
// File: one credit per line. "left | right" puts the parts into the left
// and right columns (the centre column gets an empty line), any other line
// goes into the full-width centre column, so the three columns stay line
// for line aligned. "[" and "]" enclose a header, shown in the header
// colour; the rest is text markup as everywhere.
//
// Each column's text is followed by a window's height of empty lines and
// laid out twice in a row. Scrolling by one copy's height per cycle and
// jumping back then shows the same picture, so the loop has no seam.
//
// Description keys: "file", "font", "fontsize" (16), "columngap" (0),
// "columnwidth" (0), "time" (ms per cycle), "intropause" (ms standing
// still after the first drawing), "fontcolor" and "headercolor" (red,
// green, blue, alpha from 0 to 1; white). A cycle time or font size below
// 1 is refused with a log line: the roll then stands still, or uses the
// default size.
//
// Times are readings of the platform's millisecond clock (GetTimer),
// compared as unsigned differences. Main thread only.

#include "core/platform/color.h"
#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <cstdint>
#include <string>

class TTextLayout;

class TCredits : public TWindow {
public:
    static constexpr int kDefaultFontSize = 16;
    static constexpr int kTickMs = 16;
    // The line buffer of the file reader; longer lines arrive in pieces and
    // are joined again.
    static constexpr int kLineBuffer = 1024;

    // The three column texts, line for line aligned.
    struct TColumns {
        std::string left;
        std::string right;
        std::string centre;
    };

    TCredits();
    ~TCredits() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TCredits::Create; }
    TString GetClassName() const override { return "TCredits"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Reads the keys and the file, lays the columns out and starts the
    // redraw ticks.
    void Init(TWindowStyle& style) override;
    // Scrolls every layout to the current time, then draws them.
    void Draw() override;
    // Marks the screen for redraw; always true.
    bool OnAnimate() override;

    // One part of a credit line: blanks and tabs trimmed at both ends, "["
    // and "]" turned into header colour markup, ending with "\n".
    // `headerColour`: eight hex digits, red green blue alpha.
    static std::string FormatLine(const std::string& part, const TString& headerColour);
    // The colour as markup text: each channel × 255 (truncated, held to
    // 0..255) as two hex digits, red green blue alpha.
    static TString ColourText(const TColor& colour);
    // Appends the credits of the named file to the columns; false (columns
    // untouched) when it cannot be opened. Line breaks (LF, CR, CR LF) are
    // dropped, nothing else.
    static bool ReadFile(const TString& name, const TString& headerColour, TColumns& columns);
    // Pixels scrolled `elapsed` ms after the first drawing: still during
    // the intro pause, then one cycle height per cycle time, over and over.
    // 0 for a cycle time below 1.
    static double ScrollOffset(uint32_t elapsed, int introPause, int cycleTime, int cycleHeight);

    const TTextLayout* GetLeftLayout() const { return mLeft; }
    const TTextLayout* GetRightLayout() const { return mRight; }
    const TTextLayout* GetCentreLayout() const { return mCentre; }
    int GetCycleHeight() const { return mCycleHeight; }
    int GetFontSize() const { return mFontSize; }
    int GetCycleTime() const { return mCycleTime; }
    const TString& GetHeaderColour() const { return mHeaderColour; }

private:
    void BuildLayouts(const TColumns& columns);

    TTextLayout* mLeft = nullptr;
    TTextLayout* mRight = nullptr;
    TTextLayout* mCentre = nullptr;
    // A clock reading of 0 is a time like any other.
    bool mStarted = false;
    uint32_t mStart = 0;
    int mCycleHeight = 0;
    TString mFont;
    int mFontSize = kDefaultFontSize;
    int mColumnGap = 0;
    int mCycleTime = 0;
    int mIntroPause = 0;
    int mColumnWidth = 0;
    TColor mFontColour{1, 1, 1, 1};
    TString mHeaderColour;
    TString mFile;
};
