/*
 * Reads a credits text file into three line-aligned column strings, lays each out holding its text
 * twice, and scrolls the three together by the clock. Init reads the description keys and the
 * file, then BuildLayouts takes one copy's height from the left layout. Draw turns the elapsed
 * time into a pixel offset through ScrollOffset and then into a first visible line. OnAnimate's
 * ticks only ask for redraws. FormatLine and AppendCredit shape each line, and ColourText makes
 * the header colour markup.
 */
#include "game/frontend/credits.h"

#include "core/graphics/display/drawstate.h"
#include "core/platform/file.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kBlanks = " \t";
constexpr const char* kLineBreaks = "\r\n";

TColor ReadColour(TWindowStyle& style, const char* key)
{
    // Opaque white stays when the key is absent, since GetRect then leaves the values as they are.
    float channels[4] = {1, 1, 1, 1};
    style.GetRect(key, channels);
    return TColor(channels[0], channels[1], channels[2], channels[3]);
}

void AppendCredit(const std::string& line, const TString& headerColour, TCredits::TColumns& columns)
{
    // Only the first bar splits the line: "a | b | c" gives left "a" and right "b | c".
    const size_t bar = line.find('|');
    if (bar != std::string::npos) {
        columns.left += TCredits::FormatLine(line.substr(0, bar), headerColour);
        columns.right += TCredits::FormatLine(line.substr(bar + 1), headerColour);
        // Each branch adds exactly one line to every column, which keeps them aligned.
        columns.centre += '\n';
    } else {
        columns.left += '\n';
        columns.right += '\n';
        columns.centre += TCredits::FormatLine(line, headerColour);
    }
}

} // namespace

TCredits::TCredits() = default;

TCredits::~TCredits()
{
    DeleteTextLayout(mLeft);
    DeleteTextLayout(mRight);
    DeleteTextLayout(mCentre);
}

TWindow* TCredits::Create()
{
    return new TCredits();
}

std::string TCredits::FormatLine(const std::string& part, const TString& headerColour)
{
    const size_t first = part.find_first_not_of(kBlanks);
    std::string result;
    if (first != std::string::npos) {
        const size_t last = part.find_last_not_of(kBlanks);
        const std::string open = std::string("<font color='") + headerColour.CStr() + "'>";
        // Copies from the first to the last non-blank character, so "  [Art]  " becomes "Art"
        // wrapped in header markup; a part made only of blanks gives just the line break.
        for (size_t at = first; at <= last; ++at) {
            if (part[at] == '[')
                result += open;
            else if (part[at] == ']')
                result += "</font>";
            else
                result += part[at];
        }
    }
    result += '\n';
    return result;
}

TString TCredits::ColourText(const TColor& colour)
{
    const auto byte = [](float channel) {
        // Example: 0.5 × 255 = 127.5 truncates to 127, written "7f"; channels outside 0..1 clamp
        // to 00 or ff.
        return unsigned(std::clamp(TruncateToInt(channel * 255.0f), 0, 255));
    };
    return TString::Format("%02x%02x%02x%02x", byte(colour.red), byte(colour.green), byte(colour.blue),
                           byte(colour.alpha));
}

bool TCredits::ReadFile(const TString& name, const TString& headerColour, TColumns& columns)
{
    std::unique_ptr<TFile, void (*)(TFile*)> file(FileOpen(name.CStr(), kFileReadBinary), &FileClose);
    if (!file)
        return false;
    char buffer[kLineBuffer];
    std::string line;
    while (FileGetLine(file.get(), buffer, kLineBuffer)) {
        line += buffer;
        // A CR that filled the buffer's last byte leaves its LF for the next
        // read, which would be an empty line of its own.
        if (!line.empty() && line.back() == '\r') {
            const int next = FileGetChar(file.get());
            // A following LF belongs to this CR and is consumed; any other character is pushed
            // back, and at end of file (negative) nothing is.
            if (next >= 0 && next != '\n')
                FileUngetChar(file.get());
        }
        // A piece without a line break is a longer line cut by the buffer,
        // or the file's last line.
        if (line.empty() || !std::strchr(kLineBreaks, line.back())) {
            // At end of file an unterminated piece is taken as the last line.
            if (!FileAtEnd(file.get()))
                continue;
        }
        // For a line made only of breaks, npos + 1 wraps to 0 and the whole line is erased, giving
        // an empty credit line.
        line.erase(line.find_last_not_of(kLineBreaks) + 1);
        AppendCredit(line, headerColour, columns);
        line.clear();
    }
    // A piece still held when FileGetLine stops is appended as the final credit.
    if (!line.empty())
        AppendCredit(line, headerColour, columns);
    return true;
}

double TCredits::ScrollOffset(uint32_t elapsed, int introPause, int cycleTime, int cycleHeight)
{
    if (cycleTime < 1 || cycleHeight < 1)
        return 0;
    const uint32_t pause = uint32_t(std::max(introPause, 0));
    // Example: pause 1000, cycle 20000 ms, height 4000 px. At elapsed 6000, moving is 5000, so
    // 5000 × 4000 / 20000 = 1000 px; at 21000, moving is 20000 and wraps back to 0.
    const uint32_t moving = elapsed < pause ? 0 : elapsed - pause;
    // Tall credits and long cycles overflow a 32-bit product.
    const uint64_t product = uint64_t(moving % uint32_t(cycleTime)) * uint64_t(cycleHeight);
    return double(product) / double(cycleTime);
}

void TCredits::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    mFont = style.GetString("font", "");
    // Held like a text's size, so that the lines' sums stay in range.
    mFontSize = std::min(style.GetInt("fontsize", kDefaultFontSize), kTextMaxFontSize);
    mColumnGap = style.GetInt("columngap", 0);
    mCycleTime = style.GetInt("time", 0);
    mIntroPause = style.GetInt("intropause", 0);
    mColumnWidth = style.GetInt("columnwidth", 0);
    mFontColour = ReadColour(style, "fontcolor");
    mHeaderColour = ColourText(ReadColour(style, "headercolor"));
    mFile = style.GetString("file", "");
    // Both divide: the scroll position by the cycle time, lines by the size.
    if (mFontSize < 1) {
        LogMessage("ERROR: credits '%s': font size %d refused, using %d", LoggedText(GetName()).CStr(),
                   mFontSize, kDefaultFontSize);
        mFontSize = kDefaultFontSize;
    }
    if (mCycleTime < 1) {
        LogMessage("ERROR: credits '%s': cycle time %d refused, the credits stand still",
                   LoggedText(GetName()).CStr(), mCycleTime);
        mCycleTime = 0;
    }

    // Each column starts with one empty line.
    TColumns columns{"\n", "\n", "\n"};
    if (!ReadFile(mFile, mHeaderColour, columns))
        LogMessage("ERROR: credits '%s': cannot open '%s'", LoggedText(GetName()).CStr(),
                   LoggedText(mFile).CStr());
    // A window of empty lines after the last credit.
    const std::string tail(unsigned(GetHeight()) / unsigned(mFontSize), '\n');
    columns.left += tail;
    columns.right += tail;
    columns.centre += tail;
    BuildLayouts(columns);
    StartAnimation(kTickMs, true, true, false);
}

void TCredits::BuildLayouts(const TColumns& columns)
{
    DeleteTextLayout(mLeft);
    DeleteTextLayout(mRight);
    DeleteTextLayout(mCentre);
    // Both copies go into one layout so that the second follows the first without a gap.
    const auto twice = [](const std::string& text) { return TString((text + text).c_str()); };
    const int height = GetHeight();
    mLeft = CreateTextLayout(twice(columns.left), mColumnWidth, height, kTextCenter, mFont, mFontSize,
                             &mFontColour);
    mRight = CreateTextLayout(twice(columns.right), mColumnWidth, height, kTextCenter, mFont, mFontSize,
                              &mFontColour);
    // The centre column spans both columns and the gap; the 64-bit sum is saturated to int.
    mCentre = CreateTextLayout(twice(columns.centre), SaturateToInt(mColumnGap + 2 * int64_t(mColumnWidth)),
                               height, kTextCenter, mFont, mFontSize, &mFontColour);
    TRect bounds;
    mLeft->GetBounds(bounds, 1.0f);
    // The layout holds two copies, so half its bottom is one copy's height, the distance scrolled
    // in each cycle.
    mCycleHeight = std::max(bounds.bottom / 2, 0);
    // Cleared so that the next Draw restarts the clock and the intro pause.
    mStarted = false;
}

bool TCredits::OnAnimate()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TCredits::Draw()
{
    const uint32_t now = GetTimer();
    // The first drawing sets the start, so the intro pause counts from when the roll first shows.
    if (!mStarted) {
        mStarted = true;
        mStart = now;
    }
    const double offset = ScrollOffset(now - mStart, mIntroPause, mCycleTime, mCycleHeight);
    const float firstLine = float(offset / double(mFontSize));
    const int width = GetWidth();
    const int height = GetHeight();
    // Half the width plus half the gap, each halved as unsigned, then saturated to int.
    const int rightX = SaturateToInt(int64_t(unsigned(width) >> 1) + (unsigned(mColumnGap) >> 1));
    struct TColumnPlace {
        TTextLayout* layout;
        int x;
    };
    const TColumnPlace places[] = {{mLeft, mColumnGap}, {mRight, rightX}, {mCentre, mColumnGap}};
    for (const TColumnPlace& place : places)
        if (place.layout)
            place.layout->SetFirstVisibleLine(firstLine);
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun end(state->Begin2d());
    for (const TColumnPlace& place : places) {
        // Each column's rectangle runs from one font size above the window's top to two font sizes
        // below its bottom.
        const TRect rect(place.x, -mFontSize, SaturatedAdd(place.x, mColumnWidth), height + 2 * mFontSize);
        TTextLayout::RenderInRect(place.layout, rect, 1.0f, 0, 1.0f, nullptr);
    }
}
