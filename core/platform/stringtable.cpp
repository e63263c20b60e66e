/*
 * Builds the label-to-text table from spreadsheet XML and expands its texts on lookup.
 * LoadStringTable reads a whole file, inflates it first when it is ZXML, and hands the text to
 * ParseRows, which reads each row's label and text cells through ReadDataCell. LoadStartupTables
 * reloads "strings.xml" and then adds the mapped "string" files, whose labels replace earlier
 * ones. Every lookup goes through Lookup, which calls Expand and then applies the "stringtest"
 * mask.
 */
#include "core/platform/stringtable.h"

#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// kNone means no "<Data" remains anywhere in the text, kBeyondRow that the next one belongs to a
// later row, and kRead that `out` holds a cell.
enum class TCell { kNone, kBeyondRow, kRead };

// Finds the next "<Data" at or after `from`; see the header for the cell rule.
TCell ReadDataCell(std::string_view text, size_t rowEnd, size_t& from, TString& out)
{
    const size_t cell = text.find("<Data", from);
    if (cell == std::string_view::npos) {
        out = TString("");
        return TCell::kNone;
    }
    if (cell >= rowEnd)
        return TCell::kBeyondRow;
    size_t start = text.find('>', cell);
    // A cell with no '>' or no following '<' runs to the end of the text, so a truncated file
    // gives an empty or partial last cell rather than a failure.
    start = start == std::string_view::npos ? text.size() : start + 1;
    size_t stop = text.find('<', start);
    if (stop == std::string_view::npos)
        stop = text.size();
    std::string content(text.substr(start, stop - start));
    TString value(content.data(), int(content.size()));
    int length = value.Length();
    DecodeXmlEntities(value, length, nullptr);
    out = value;
    // Resuming just past the '<' that ended the content lets the next search find the following
    // cell: in "<Data>ab</Data><Data>cd" the calls give "ab", then "cd".
    from = stop < text.size() ? stop + 1 : text.size();
    return TCell::kRead;
}

bool IsDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

bool TStringTable::LoadStringTable(const TString& name)
{
    TFile* file = FileOpen(name.CStr(), kFileReadBinary);
    if (!file)
        return false;
    const std::string data = FileReadRest(file);
    FileClose(file);
    // A damaged compressed file still counts as loaded, since it opened; it only adds nothing.
    if (IsZxml(data.data(), data.size())) {
        std::string text;
        if (InflateZxml(data.data(), data.size(), text))
            ParseRows(text.data(), text.size());
        else
            LogMessage("Damaged compressed string table %s", name.CStr());
        return true;
    }
    ParseRows(data.data(), data.size());
    return true;
}

void TStringTable::ParseRows(const char* bytes, size_t size)
{
    // Cells end at the text's first NUL, as the terminated buffer would.
    const std::string_view text(bytes, strnlen(bytes, size));
    size_t rowStart = text.find("<Row");
    while (rowStart != std::string_view::npos) {
        const size_t nextRow = text.find("<Row", rowStart + 4);
        const size_t rowEnd = nextRow == std::string_view::npos ? text.size() : nextRow;
        TString label, value;
        size_t pos = rowStart;
        const TCell first = ReadDataCell(text, rowEnd, pos, label);
        if (first == TCell::kNone)
            break;
        if (first == TCell::kRead) {
            // A row whose second cell is missing still stores its label, with whatever text this
            // call leaves in `value`.
            ReadDataCell(text, rowEnd, pos, value);
            mTable[label] = value;
        }
        rowStart = nextRow;
    }
}

bool TStringTable::Reload(const TString& name)
{
    mTable.clear();
    return LoadStringTable(name);
}

bool TStringTable::LoadStartupTables()
{
    const bool loaded = Reload(TString("strings.xml"));
    for (const char* prefix : {"user:", "common:"}) {
        TString key;
        const size_t prefixLength = std::strlen(prefix);
        // The name is tested after its prefix, and the files load in the order found, each
        // replacing labels read before it.
        while (FindNextMappedFile(TString(prefix), &key, false)) {
            const char* fileName = key.CStr() + prefixLength;
            if (std::strncmp(fileName, "string", 6) == 0 && std::strstr(fileName, ".xml"))
                LoadStringTable(key);
        }
    }
    return loaded;
}

TString TStringTable::GetStringWithArgs(const TString& label, TString a1, TString a2, TString a3, TString a4,
                                        TString a5)
{
    // The count is always 5, so "%6%" and higher always fail, while omitted arguments insert a
    // default TString.
    const TString args[5] = {a1, a2, a3, a4, a5};
    return GetString(label, 5, args);
}

TString TStringTable::GetStringWithTexts(const TString& label, TString a1, TString a2, TString a3, TString a4,
                                         TString a5)
{
    const TString args[5] = {a1, a2, a3, a4, a5};
    return Lookup(label, 5, args, true);
}

bool TStringTable::Expand(const TString& label, int count, const TString* args, bool plainArgs,
                          TString& result) const
{
    const auto found = mTable.find(label);
    if (found == mTable.end())
        return false;
    const std::string text = found->second.CStr();
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const size_t close = text.find('%', i + 1);
        if (close == std::string::npos) {
            LogMessage("Non-matched percent (%%) escape found in string %s, '%s'", label.CStr(),
                       text.c_str());
            // An unmatched '%' is not a failure: the rest of the text is copied as it stands, and
            // the expansion still succeeds.
            out.append(text, i, std::string::npos);
            break;
        }
        // Example: in "Hi %1%!" with the argument "Ann", the body is "1" and the result is "Hi
        // Ann!"; in "%title%" the body names a label whose raw text is inserted without further
        // expansion.
        const std::string body = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (body.empty()) {
            out += '%';
            continue;
        }
        std::string inserted = body;
        if (IsDigits(body)) {
            const int k = body.size() > 3 ? 0 : std::atoi(body.c_str());
            if (k < 1 || k > count || !args)
                return false;
            const std::string arg = args[k - 1].CStr();
            if (plainArgs || arg.empty() || arg[0] != '%') {
                out += arg;
                continue;
            }
            if (arg == "%%") {
                out += '%';
                continue;
            }
            // An argument starting with '%' must be "%label%" with a non-empty label; "%x" or
            // "%%x" fails the whole lookup.
            if (arg.size() < 3 || arg.back() != '%')
                return false;
            inserted = arg.substr(1, arg.size() - 2);
        }
        const auto other = mTable.find(TString(inserted.c_str()));
        if (other == mTable.end())
            return false;
        out += other->second.CStr();
    }
    result = TString(out.data(), int(out.size()));
    return true;
}

TString TStringTable::GetString(const TString& label, int count, const TString* args)
{
    return Lookup(label, count, args, false);
}

TString TStringTable::Lookup(const TString& label, int count, const TString* args, bool plainArgs)
{
    TString result;
    if (!Expand(label, count, args, plainArgs, result)) {
        LogMessage(" ##### : Missing string for label '%s'", LoggedText(label).CStr());
        return TString("#####");
    }
    // The setting is read on each lookup, and the mask works byte by byte, so each byte of a
    // multi-byte character becomes its own 'x'.
    if (IsEnabled(TString("stringtest"))) {
        std::string masked = result.CStr();
        for (char& c : masked)
            if (c != ' ')
                c = 'x';
        result = TString(masked.c_str());
    }
    return result;
}

void TStringTable::CollectFlashStrings(std::vector<TString>& list) const
{
    // Labels are appended to `list` without clearing it.
    bool any = false;
    for (const auto& [label, text] : mTable)
        if (std::strncmp(label.CStr(), "FLASH_", 6) == 0) {
            list.push_back(label);
            any = true;
        }
    if (any)
        return;
    for (const auto& [label, text] : mTable) {
        int first = 0, second = 0;
        // sscanf needs only the first number to match, so "flash3" is collected as well as
        // "flash3_1"; a single "FLASH_" label suppresses all of these.
        if (std::sscanf(label.CStr(), "flash%2d_%2d", &first, &second) >= 1)
            list.push_back(label);
    }
}
