// String tables (spreadsheet XML, plain or ZXML) and lookups with the
// escapes their texts hold.
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/stringtable.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::Expose("strings.xml", data, size);
    TStringTable table;
    table.LoadStringTable(TString("strings.xml"));
    // The labels the seeds use; mutations keep some of them.
    const TString args[] = {TString("one"), TString("%2%"), TString("%b%")};
    for (const char* label : {"a", "b", "title", "FLASH_1", "flash1_2"})
        table.GetString(TString(label), 3, args);
    std::vector<TString> flash;
    table.CollectFlashStrings(flash);
    return 0;
}
