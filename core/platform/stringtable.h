#pragma once
// Localised texts by label, read from spreadsheet XML (plain or ZXML): each
// "<Row" holds the label in its first "<Data" cell and the text in the
// second; a cell's content runs from the '>' after "<Data" to the next '<'.
// A label read again replaces the earlier text.
//
// Lookups expand escapes between percent signs: "%%" is '%', "%k%" inserts
// argument k (1..count), "%label%" inserts that label's raw text. An
// argument "%%" inserts '%', one written "%label%" inserts that label's raw
// text. Any failure logs the label and gives "#####". With the setting
// "stringtest" enabled every non-blank byte of a result becomes 'x'.
//
// Main thread only.

#include "core/platform/tstring.h"

#include <map>
#include <vector>

class TStringTable {
public:
    TStringTable() = default;

    // Reads one file into the table; false when it does not open. A ZXML file
    // that fails its checks adds nothing.
    bool LoadStringTable(const TString& name);
    // Empties the table, then loads `name`.
    bool Reload(const TString& name);

    // "strings.xml", then every "user:" and then "common:" file directly in
    // those folders whose name begins with "string" and contains ".xml".
    // True when "strings.xml" loaded (the caller then switches the window
    // script to UTF-8 mode).
    bool LoadStartupTables();

    TString GetStringWithArgs(const TString& label, TString a1 = TString(), TString a2 = TString(),
                              TString a3 = TString(), TString a4 = TString(), TString a5 = TString());
    TString GetString(const TString& label, int count, const TString* args);
    // As GetStringWithArgs, but each argument goes in as it stands: for
    // texts a player or a server supplies (a name typed "%gameTitle%"),
    // which must never be read as labels.
    TString GetStringWithTexts(const TString& label, TString a1 = TString(), TString a2 = TString(),
                               TString a3 = TString(), TString a4 = TString(), TString a5 = TString());

    // Labels for the Flash host: those beginning with "FLASH_", or when there
    // are none, those of the form "flash<n>_<m>".
    void CollectFlashStrings(std::vector<TString>& list) const;

    bool Has(const TString& label) const { return mTable.count(label) != 0; }
    size_t Size() const { return mTable.size(); }

private:
    void ParseRows(const char* text, size_t length);
    bool Expand(const TString& label, int count, const TString* args, bool plainArgs, TString& result) const;
    TString Lookup(const TString& label, int count, const TString* args, bool plainArgs);

    std::map<TString, TString> mTable;
};
