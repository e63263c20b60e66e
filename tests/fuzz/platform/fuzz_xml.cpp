// XML documents, plain or ZXML, as the engine reads settings, animations and
// display files: parsed, then written back out.
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/xmlnode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TXmlNode document;
    document.ParseString(data, size);
    document.ToString();
    if (TXmlNode* first = document.GetChild(0)) {
        first->GetAttribute("name");
        first->FindChild("Settings");
    }
    return 0;
}
