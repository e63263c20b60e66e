/*
 * Exercises the XML node tree in both directions: parsing plain text and zxml-packed blocks into
 * TXmlNode children, attributes and text, and writing a built tree back out as text. The reader
 * cases cover entity and character-reference decoding, tolerance of truncated or damaged input, a
 * cap on nesting depth and rejection of damaged compressed headers. Each is judged by the children
 * and text left on a fresh root. The writer cases fix the exact output layout and check that
 * ParseString on ToString output gives back the same tree. The file cases write into a hmtest
 * sandbox and read back through the user: prefix.
 */
#include "core/platform/file.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"

#include "filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using XmlFileTest = hmtest::TSandbox;

// A missing node yields "<null>", so a failed lookup shows up in the comparison instead of
// dereferencing null.
std::string Text(const TXmlNode* node)
{
    return node ? std::string(node->GetText().CStr()) : "<null>";
}

TEST(XmlReader, DecodesEntitiesAndReferences)
{
    struct TCase {
        const char* input;
        std::string text;
    };
    // Decimal references below 256 give one raw byte, while hexadecimal references and decimal
    // ones of 256 or more give UTF-8, so &#233; and &#xE9; decode differently. Malformed
    // references, unknown entities and bare ampersands stay in the text verbatim, and no input
    // creates a child.
    const TCase cases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;b&gt;", "<b>"}, // starts with an entity: text, not a tag
        {"&quot;&apos;", "\"'"},
        {"&#65;", "A"},
        {"&#233;", "\xE9"},           // below 256: the single byte, as the writer emits
        {"&#195;&#169;", "\xC3\xA9"}, // the writer's own per-byte form of e-acute
        {"&#x41;", "A"},              // hexadecimal references are characters
        {"&#xE9;", "\xC3\xA9"},
        {"&#9786;", "\xE2\x98\xBA"}, // 256 and above: UTF-8
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#;x &#12a; &#x110000; &unknown; &", "&#;x &#12a; &#x110000; &unknown; &"},
    };
    for (const TCase& c : cases) {
        TXmlNode root;
        root.ParseString(c.input);
        EXPECT_EQ(Text(&root), c.text) << c.input;
        EXPECT_EQ(root.GetChildCount(), 0u) << c.input;
    }
}

TEST(XmlReader, ReadsElementsAttributesAndText)
{
    TXmlNode root;
    // The declaration and the comment become children named "?xml" and "!--", with the declaration
    // keeping its attribute. An unquoted value such as x=1 is accepted with mQuoted false.
    root.ParseString("<?xml version=\"1.0\"?>\n<!-- a note -->\n"
                     "<a x=1 y=\"2 3\" z>hello   world <b n=\"1\"/><b n='2' /><c>x=y \"q\"</c></a>");
    ASSERT_EQ(root.GetChildCount(), 3u);
    EXPECT_STREQ(root.GetChild(0)->GetName().CStr(), "?xml");
    EXPECT_STREQ(root.GetChild(0)->GetAttribute("version").CStr(), "1.0");
    EXPECT_STREQ(root.GetChild(1)->GetName().CStr(), "!--");
    EXPECT_EQ(root.GetChild(1)->GetAttributes().size(), 0u);

    TXmlNode* a = root.FindChild("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetAttributes().size(), 2u); // "z" has no value and is dropped
    EXPECT_STREQ(a->GetAttributes()[0].mName.CStr(), "x");
    EXPECT_STREQ(a->GetAttributes()[0].mValue.CStr(), "1");
    EXPECT_FALSE(a->GetAttributes()[0].mQuoted);
    EXPECT_STREQ(a->GetAttribute("y").CStr(), "2 3");
    EXPECT_TRUE(a->GetAttributes()[1].mQuoted);
    EXPECT_STREQ(a->GetAttribute("missing").CStr(), "");
    // Runs of whitespace collapse to one space, and the trailing space is dropped.
    EXPECT_EQ(Text(a), "hello world");
    EXPECT_EQ(a->GetChildCount(), 3u);
    EXPECT_STREQ(a->FindChild("b")->GetAttribute("n").CStr(), "1");
    EXPECT_EQ(a->FindChild("B"), nullptr); // names are case-sensitive
    // The text of c comes back with "=" set off by spaces and the double quotes removed.
    EXPECT_EQ(Text(a->FindChild("c")), "x = y q");

    TString name;
    TXmlNode* child = nullptr;
    std::vector<std::string> names;
    // ResetChildIterator must come before NextChild, which yields each child's name in document
    // order and returns false after the last one.
    a->ResetChildIterator();
    while (a->NextChild(name, child))
        names.emplace_back(name.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "b", "c"}));
}

TEST(XmlReader, ToleratesTruncatedAndDamagedDocuments)
{
    // These inputs only have to parse and serialise without crashing; the checks below pin two of
    // the outcomes.
    const char* cases[] = {
        "<a",      "<a>",  "<a x=", "<a x=\"never closed", "</a><b/>", "<a></b></a>text", "<<<>>>===\"",
        "<a>\xF0", "\xC3", "<br/>",
    };
    for (const char* input : cases) {
        TXmlNode root;
        root.ParseString(input);
        root.ToString();
    }
    TXmlNode open;
    open.ParseString("<a>");
    // An unclosed element is still kept, with no children of its own.
    ASSERT_NE(open.FindChild("a"), nullptr);
    EXPECT_EQ(open.FindChild("a")->GetChildCount(), 0u);
    TXmlNode closedEarly;
    closedEarly.ParseString("</a><b/>");
    EXPECT_EQ(closedEarly.GetChildCount(), 0u); // a top-level closing tag ends the parse
}

TEST(XmlReader, BoundsNestingDepth)
{
    std::string deep;
    // The test counts levels by following first children from the root. The tree may be cut short,
    // but its depth must land between 10 and kMaxXmlDepth + 1.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    TXmlNode root;
    root.ParseString(deep.c_str());
    int depth = 0;
    for (const TXmlNode* node = &root; node->GetChildCount() > 0; node = node->GetChild(0))
        ++depth;
    EXPECT_GT(depth, 10);
    EXPECT_LE(depth, kMaxXmlDepth + 1);
}

TEST(XmlWriter, WritesTheGoldenLayout)
{
    TXmlNode settings("Settings");
    settings.SetAttributeInt("LowMemoryVideo", 1);
    // Each attribute goes on its own line indented four spaces, and the closing tag follows on its
    // own line even with no content.
    EXPECT_STREQ(settings.ToString().CStr(), "<Settings\n    LowMemoryVideo=\"1\">\n</Settings>\n");

    TXmlNode root("root");
    root.SetAttribute("a", "x<y");
    // Setting an existing name replaces its value, so only "1 & 2" is written, with & escaped.
    root.SetAttribute("a", "1 & 2");
    TXmlNode* child = root.AddChild("item");
    // 11 is the whole byte length of the text. Bytes of 128 and above are written as decimal
    // per-byte references, quotes as &quot; and the newline as &#10;.
    child->AppendText(TString("caf\xC3\xA9 \"ok\"\n"), 11);
    EXPECT_STREQ(root.ToString().CStr(), "<root\n"
                                         "    a=\"1 &amp; 2\">\n"
                                         "    <item>\n"
                                         "    caf&#195;&#169; &quot;ok&quot;&#10;\n"
                                         "    </item>\n"
                                         "</root>\n");
}

TEST(XmlWriter, OutputReadsBackTheSame)
{
    TXmlNode original("doc");
    original.SetAttribute("title", "\xE2\x98\xBA <tag> & \"quote\" 'apos'");
    TXmlNode* entry = original.AddChild("entry");
    entry->SetAttributeInt("n", -42);
    entry->AppendText(TString("na\xC3\xAFve"), 7);

    TXmlNode reread;
    // The reread root holds the written element as its first child. Its ToString must match the
    // original byte for byte, and the decoded title must equal the value that was set.
    reread.ParseString(original.ToString().CStr());
    const TXmlNode* doc = reread.FindChild("doc");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetAttribute("title").CStr(), original.GetAttribute("title").CStr());
    ASSERT_NE(doc->FindChild("entry"), nullptr);
    EXPECT_STREQ(doc->FindChild("entry")->GetAttribute("n").CStr(), "-42");
    EXPECT_EQ(Text(doc->FindChild("entry")), "na\xC3\xAFve");
    EXPECT_STREQ(reread.GetChild(0)->ToString().CStr(), original.ToString().CStr());
}

// The plain, packed and file tests share this text, so their parses can be compared with each
// other.
const char kDocument[] = "<config><video w=\"800\" h=\"600\">full screen</video></config>";

void ExpectDocument(const TXmlNode& root, const char* what)
{
    // Checks for config first so that a failed parse reports through the assertion instead of
    // dereferencing null.
    const TXmlNode* video = root.FindChild("config") ? root.FindChild("config")->FindChild("video") : nullptr;
    ASSERT_NE(video, nullptr) << what;
    EXPECT_STREQ(video->GetAttribute("h").CStr(), "600") << what;
    EXPECT_EQ(Text(video), "full screen") << what;
}

// Stores v little-endian at offset at; the caller keeps at + 4 within the block.
void Patch32(std::vector<uint8_t>& block, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        block[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(XmlReader, ParsesZxmlLikePlainTextAndRejectsDamagedBlocks)
{
    // The packed block must give the same tree, and the same serialisation, as the plain text.
    const std::vector<uint8_t> block = MakeZxml(kDocument);
    TXmlNode plain, packed;
    plain.ParseString(kDocument);
    packed.ParseString(block.data(), block.size());
    ExpectDocument(plain, "plain");
    ExpectDocument(packed, "zxml");
    EXPECT_STREQ(plain.ToString().CStr(), packed.ToString().CStr());

    // The compressed-length field at offset 4 should equal the bytes after the header, and the
    // inflated length sits at offset 8.
    const uint32_t packedLength = uint32_t(block.size() - kZxmlHeaderSize);
    struct TCase {
        const char* what;
        size_t keep; // bytes of the block handed over
        size_t at;   // header field to patch (0: none)
        uint32_t value;
    };
    // Every damaged variant must leave an empty root rather than partial content.
    // sizeof(kDocument) counts the terminating zero, so the ±5 inflated lengths straddle the true
    // size.
    const TCase cases[] = {
        {"truncated stream", block.size() - 5, 0, 0},
        {"header only", kZxmlHeaderSize, 0, 0},
        {"shorter than the header", 7, 0, 0},
        {"compressed length past the data", block.size(), 4, packedLength + 1},
        {"huge compressed length", block.size(), 4, 0xFFFFFFFFu},
        {"huge inflated length", block.size(), 8, 0xFFFFFFF0u},
        {"inflated length too small", block.size(), 8, uint32_t(sizeof(kDocument)) - 5},
        {"inflated length too large", block.size(), 8, uint32_t(sizeof(kDocument)) + 5},
        {"zero compressed length", block.size(), 4, 0},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> damaged(block.begin(), block.begin() + std::ptrdiff_t(c.keep));
        if (c.at)
            Patch32(damaged, c.at, c.value);
        TXmlNode root;
        root.ParseString(damaged.data(), damaged.size());
        EXPECT_EQ(root.GetChildCount(), 0u) << c.what;
    }
    std::vector<uint8_t> garbage = block;
    // Scrambles every payload byte while leaving the header untouched, so only the compressed data
    // is wrong.
    for (size_t i = kZxmlHeaderSize; i < garbage.size(); ++i)
        garbage[i] ^= 0x5A;
    TXmlNode root;
    root.ParseString(garbage.data(), garbage.size());
    EXPECT_EQ(root.GetChildCount(), 0u);
}

TEST_F(XmlFileTest, ParsesPlainAndCompressedFiles)
{
    // Write takes a slash path inside the sandbox, and ParseFile reaches the same file through the
    // user: prefix.
    Write("user/plain.xml", kDocument);
    const std::vector<uint8_t> block = MakeZxml(kDocument);
    Write("user/packed.xml", std::string(block.begin(), block.end()));
    // cut.xml loses its last 4 bytes, so the stream is truncated. Both it and a file that does not
    // exist must leave the root empty.
    Write("user/cut.xml", std::string(block.begin(), block.end() - 4));
    for (const char* name : {"user:plain.xml", "user:packed.xml"}) {
        TXmlNode root;
        root.ParseFile(name);
        ExpectDocument(root, name);
    }
    for (const char* name : {"user:cut.xml", "user:missing.xml"}) {
        TXmlNode root;
        root.ParseFile(name);
        EXPECT_EQ(root.GetChildCount(), 0u) << name;
    }
}

} // namespace
