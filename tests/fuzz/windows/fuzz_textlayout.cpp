// Text with markup, laid out in a box and drawn through the vector drawer
// with the built-in font. The input is:
//   byte 0: the layout flags (alignment, vertical placement);
//   byte 1: the base size in pixels (1 to 64);
//   then the text.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/graphics/vecdrawfuzz.h"

#include "core/windows/text/textlayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int flags = data[0];
    const int baseSize = 1 + data[1] % 64;
    const TString text(reinterpret_cast<const char*>(data + 2), int(size - 2));
    const TColor white(1, 1, 1, 1);
    TTextLayout* layout = CreateTextLayout(text, 300, 200, flags, TString(), baseSize, &white);
    if (!layout)
        return 0;
    // One drawer for the process, as in the program: its glyph cache holds
    // outlines of the font cache's fonts, which live as long.
    static hmfuzz::TFuzzDrawer fuzz;
    const float position[2] = {10.5f, 20.25f};
    layout->RenderWith(fuzz.drawer, position, 200, 1.0f, 2, 1.0f, nullptr);
    layout->GetMaxFirstLine(1.0f, 2);
    layout->GetLinkAt(TPoint{20, 30}, 2);
    fuzz.drawer.Flush();
    DeleteTextLayout(layout);
    return 0;
}
