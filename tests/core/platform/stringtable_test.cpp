/*
 * Tests TStringTable against spreadsheet XML files written into a sandbox: which startup folders
 * supply labels and in what order, how cells are read, how escapes expand, and which labels count
 * as flash labels. Each test writes its files, then calls InitFileSystem, or Rescan for files
 * added later, before loading, since the table reads through the sandbox's file system. A failed
 * lookup shows as "#####".
 */
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/platform/zxml.h"

#include "filetestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using hmtest::TSandbox;

// SpreadsheetML rows of (label, text) cells.
std::string Sheet(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Labels and texts are pasted in unescaped, so a test can put markup or entities in them.
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    for (const auto& [label, text] : rows)
        xml += "<Row><Cell><Data ss:Type=\"String\">" + label +
               "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
    return xml + "</Table></Worksheet></Workbook>\n";
}

class StringTableTest : public TSandbox {
protected:
    std::string Get(const char* label, std::vector<std::string> args = {})
    {
        std::vector<TString> strings;
        for (const std::string& a : args)
            strings.emplace_back(a.c_str());
        // The size of the converted array gives the argument count.
        return mTable.GetString(TString(label), int(strings.size()), strings.data()).CStr();
    }

    TStringTable mTable;
};

TEST_F(StringTableTest, ExpandsEscapes)
{
    Write("assets/strings.xml", Sheet({{"title", "Case %1% of %2%"},
                                       {"percent", "100%%"},
                                       {"third", "[%3%]"},
                                       {"sixth", "%6%"},
                                       {"other", "Other %1%"},
                                       {"insert", "%1%!"},
                                       {"name", "Hello %name%, %other%"},
                                       {"missing", "a %nolabel% b"},
                                       {"loose", "50% off"}}));
    InitFileSystem();
    ASSERT_TRUE(mTable.LoadStartupTables());
    struct TCase {
        const char* label;
        std::vector<std::string> args;
        std::string expected;
    };
    // Here %n% inserts argument n and fails past the count given, %% gives one %, and an argument
    // starting with % names a label whose raw text is inserted, so a bad or missing name fails the
    // whole string.
    const std::vector<TCase> cases = {
        {"title", {"3", "7", "", "", ""}, "Case 3 of 7"},
        {"percent", {}, "100%"},
        {"third", {"a", "b", "", "d", "e"}, "[]"},
        {"sixth", {"1", "2", "3", "4", "5"}, "#####"},
        {"title", {"3"}, "#####"},             // %2% beyond the given count
        {"insert", {"%other%"}, "Other %1%!"}, // a label argument inserts raw text
        {"insert", {"%%"}, "%!"},
        {"insert", {"%nolabel%"}, "#####"},
        {"insert", {"%bad"}, "#####"},
        {"insert", {"%"}, "#####"},
        {"name", {}, "Hello Hello %name%, %other%, Other %1%"}, // inserted text is not expanded again
        {"missing", {}, "#####"},
        {"absent", {}, "#####"},
        {"loose", {}, "50% off"}, // an unmatched '%' is logged and kept
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Get(c.label, c.args), c.expected) << c.label;
    // GetStringWithArgs takes the arguments one by one and expands like GetString.
    EXPECT_STREQ(mTable.GetStringWithArgs(TString("title"), TString("1"), TString("2")).CStr(),
                 "Case 1 of 2");

    // Texts a player or a server supplies go in as they stand, whatever
    // they start with.
    const struct {
        const char* text;
        const char* shown;
    } texts[] = {{"%Ada", "%Ada!"}, {"%other%", "%other%!"}, {"%%", "%%!"}, {"%", "%!"}, {"Bo", "Bo!"}};
    // GetStringWithTexts inserts its texts literally, so a leading % names no label.
    for (const auto& t : texts)
        EXPECT_STREQ(mTable.GetStringWithTexts(TString("insert"), TString(t.text)).CStr(), t.shown) << t.text;

    // With the stringtest setting on, each character but a space shows as x after expansion: "Case
    // Hi of there" becomes "xxxx xx xx xxxxx".
    SetSetting(TString("stringtest"), TString("1"));
    EXPECT_EQ(Get("percent"), "xxxx");
    EXPECT_EQ(Get("title", {"Hi", "there"}), "xxxx xx xx xxxxx");
}

TEST_F(StringTableTest, ReadsCellsTheWaySpreadsheetsWriteThem)
{
    // These rows lack Cell wrappers and the file ends inside a Data element; only Data elements
    // count, the first giving the label and the second the text.
    Write("assets/strings.xml", "<Row><Data>amp</Data><Data>R&amp;D</Data></Row>"
                                "<Row><Data>fmt</Data><Data>pre <B>bold</B> rest</Data></Row>"
                                "<Row><Data>lines</Data><Data>one&#10;two</Data></Row>"
                                "<Row><Data>alone</Data></Row>"
                                "<Row><Cell>no data here</Cell></Row>"
                                "<Row><Data>second</Data><Data>2nd</Data><Data>ignored</Data></Row>"
                                "<Row><Data>utf8</Data><Data>caf&#195;&#169; &#9786;</Data></Row>"
                                "<Row><Data>amp</Data><Data>replaced</Data></Row>"
                                "<Row><Data>cut");
    InitFileSystem();
    ASSERT_TRUE(mTable.Reload(TString("strings.xml")));
    // A later row with the same label replaces the earlier text.
    EXPECT_EQ(Get("amp"), "replaced");
    // Markup inside a cell ends its text.
    EXPECT_EQ(Get("fmt"), "pre ");
    EXPECT_EQ(Get("lines"), "one\ntwo");
    EXPECT_TRUE(mTable.Has(TString("alone")));
    EXPECT_EQ(Get("alone"), "");
    EXPECT_EQ(Get("second"), "2nd");
    // Numeric entities below 256 give single bytes, so 195 and 169 yield 0xC3 0xA9, while 9786 is
    // written as its three-byte UTF-8 form.
    EXPECT_EQ(Get("utf8"), "caf\xC3\xA9 \xE2\x98\xBA");
    EXPECT_TRUE(mTable.Has(TString("cut")));
    // Seven labels: the row with no Data adds none, the third Data is ignored and the duplicate
    // replaces.
    EXPECT_EQ(mTable.Size(), 7u);

    TStringTable other;
    Write("assets/plain.xml", Sheet({{"x", "y"}}));
    // Rescan makes the newly written file visible before loading.
    Rescan();
    EXPECT_TRUE(other.LoadStringTable(TString("plain.xml")));
    EXPECT_FALSE(other.LoadStringTable(TString("nope.xml")));
    EXPECT_TRUE(other.Has(TString("x")));
}

TEST_F(StringTableTest, LaterFoldersOverrideLabels)
{
    // The main table loads first, then user tables named strings_*, then the common patch, each
    // replacing labels already loaded.
    Write("assets/strings.xml", Sheet({{"a", "game"}, {"b", "game"}, {"c", "game"}}));
    Write("user/strings_fr.xml", Sheet({{"b", "user"}, {"c", "user"}}));
    Write("user/notes.xml", Sheet({{"a", "notes"}}));
    Write("user/sub/strings.xml", Sheet({{"a", "sub"}}));
    Write("common/String_Patch.XML", Sheet({{"c", "common"}}));
    InitFileSystem();
    ASSERT_TRUE(mTable.LoadStartupTables());
    // notes.xml and the table in a subfolder are not loaded, so a keeps its main-table text.
    EXPECT_EQ(Get("a"), "game");
    EXPECT_EQ(Get("b"), "user");
    // The common file, found despite its mixed-case name, overrides the user text.
    EXPECT_EQ(Get("c"), "common");
}

TEST_F(StringTableTest, MissingMainTableLeavesLookupsFailing)
{
    InitFileSystem();
    // Without assets/strings.xml loading fails.
    EXPECT_FALSE(mTable.LoadStartupTables());
    EXPECT_EQ(Get("anything"), "#####");
}

TEST_F(StringTableTest, ReadsCompressedTablesAndSkipsDamagedOnes)
{
    // A compressed table is read like a plain one; a damaged or truncated one is skipped without
    // failing the load, leaving only z.
    const std::vector<uint8_t> packed = MakeZxml(Sheet({{"z", "zipped"}}));
    Write("assets/strings.xml", std::string(packed.begin(), packed.end()));
    std::string damaged(packed.begin(), packed.end());
    damaged[8] = '\xFF'; // inflated length far beyond the stream
    damaged[11] = '\x7F';
    Write("user/strings_bad.xml", damaged);
    Write("user/strings_cut.xml", std::string(packed.begin(), packed.begin() + 20));
    InitFileSystem();
    ASSERT_TRUE(mTable.LoadStartupTables());
    EXPECT_EQ(Get("z"), "zipped");
    EXPECT_EQ(mTable.Size(), 1u);
}

TEST_F(StringTableTest, CollectsFlashLabels)
{
    Write("assets/strings.xml",
          Sheet({{"flash01_02", "a"}, {"flash3_x", "b"}, {"flashy", "c"}, {"other", "d"}}));
    InitFileSystem();
    mTable.LoadStartupTables();
    std::vector<TString> labels;
    mTable.CollectFlashStrings(labels);
    // Only labels with a digit after "flash" are collected, so flashy is left out.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_STREQ(labels[0].CStr(), "flash01_02");
    EXPECT_STREQ(labels[1].CStr(), "flash3_x");

    Write("user/strings_flash.xml", Sheet({{"FLASH_TITLE", "t"}}));
    Rescan();
    // Once a user strings_flash.xml loads, the collected list holds only its label, though
    // FLASH_TITLE has no digit after the prefix.
    mTable.LoadStartupTables();
    labels.clear();
    mTable.CollectFlashStrings(labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_STREQ(labels[0].CStr(), "FLASH_TITLE");
}

} // namespace
