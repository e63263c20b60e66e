/*
 * Reads XML text, or its ZXML compressed form after inflation, into a tree of TXmlNode, and writes
 * a tree back out as indented text. TXmlReader pulls UTF-8 characters from a TGetChar and groups
 * them into tokens: the single characters '<', '>' and '=', quoted strings, and bare words. It
 * decodes entities in each token, and ParseChildren and ParseTag turn the token stream into child
 * elements, attributes and element text. A nesting deeper than kMaxXmlDepth sets a flag that stops
 * every level of the parse, and the nodes built so far stay. The writer escapes markup characters
 * and every byte outside 0x20..0x7F as decimal references, which the decoder reads back as single
 * bytes.
 */
#include "core/platform/xmlnode.h"

#include "core/os/system/unicode.h"
#include "core/platform/file.h"
#include "core/platform/getchar.h"
#include "core/platform/zxml.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The ASCII whitespace bytes: tab, line feed, vertical tab, form feed, carriage return and space.
bool IsXmlSpace(int b)
{
    return b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 32;
}

// One UTF-8 character as read: the decisions look at the lead byte only.
struct TXmlChar {
    // When input ends in the middle of a sequence, the missing bytes hold 0xFF. Append still
    // writes `count` bytes, while GiveBack returns only the `read` ones.
    uint8_t bytes[4] = {};
    int count = 0; // bytes belonging to the character
    int read = 0;  // bytes actually taken from the source
    int lead = -1; // -1 at the end of input
};

// `fromEntity` marks text that began with a decoded reference, so it never counts as punctuation.
// `end` means the input is exhausted.
struct TXmlToken {
    std::string text;
    bool quoted = false;
    bool fromEntity = false;
    bool end = false;
};

// An entity such as "&lt;" decodes to "<" but never matches here, so escaped content cannot open a
// tag or act as '='.
bool Is(const TXmlToken& token, const char* text)
{
    return !token.fromEntity && token.text == text;
}

// Appends the UTF-8 form of `cp`; false for values that are not characters.
bool AppendUtf8(std::string& out, unsigned long cp)
{
    // Rejects 0, values above U+10FFFF and the UTF-16 surrogate range, so the caller leaves such a
    // reference as literal text.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    char bytes[4];
    out.append(bytes, size_t(os::EncodeUtf8Sequence(uint32_t(cp), bytes)));
    return true;
}

// Decodes the numeric reference at text[i] ("&#...;"); on success appends
// its bytes and returns the index after the ';', else 0.
size_t DecodeNumericReference(const std::string& text, size_t i, std::string& out)
{
    // Skips "&#". For "&#x41;", p lands on the 'x', which marks a hex reference.
    size_t p = i + 2;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex)
        ++p;
    const size_t digitsStart = p;
    unsigned long value = 0;
    // At most 8 digits are taken, so the value stays within 32 bits. A ninth digit leaves p on a
    // digit instead of ';', and the reference fails.
    for (; p < text.size() && p - digitsStart < 8; ++p) {
        const char c = text[p];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + unsigned(digit);
    }
    // For "&#65;" the digits give 65, p stops on ';', and 'A' is appended. "&#0;" has value 0,
    // which fails AppendUtf8, so its bytes stay literal text.
    if (p == digitsStart || p >= text.size() || text[p] != ';')
        return 0;
    // Decimal references below 256 are single bytes: the writer emits UTF-8
    // text byte by byte in that form.
    if (!hex && value > 0 && value < 256)
        out += char(value);
    else if (!AppendUtf8(out, value))
        return 0;
    return p + 1;
}

struct TNamedEntity {
    const char* text;
    char value;
};

constexpr TNamedEntity kNamedEntities[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
};

// Replaces the five named references and numeric ones. An '&' that starts no recognised reference
// is copied as an ordinary byte.
void DecodeEntities(std::string& text, bool* startsWithEntity)
{
    if (startsWithEntity)
        *startsWithEntity = false;
    if (text.find('&') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t next = 0;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '#') {
                next = DecodeNumericReference(text, i, out);
            } else {
                for (const TNamedEntity& entity : kNamedEntities) {
                    const size_t n = std::strlen(entity.text);
                    if (text.compare(i, n, entity.text) == 0) {
                        out += entity.value;
                        next = i + n;
                        break;
                    }
                }
            }
        }
        // Zero can mean "no reference" because a decoded reference always ends at index i + 2 or
        // later.
        if (next) {
            if (i == 0 && startsWithEntity)
                *startsWithEntity = true;
            i = next;
        } else {
            out += text[i++];
        }
    }
    text.swap(out);
}

class TXmlReader {
public:
    explicit TXmlReader(TGetChar& source) : mSource(source) {}

    void ParseChildren(TXmlNode* node, int depth)
    {
        // Setting mAborted also ends each enclosing ParseChildren loop, so the whole parse stops,
        // not just this branch.
        if (depth > kMaxXmlDepth) {
            mAborted = true;
            return;
        }
        while (!mAborted) {
            TXmlToken token = ReadToken();
            if (token.end)
                return;
            if (!token.fromEntity && !token.text.empty() && token.text[0] == '<') {
                bool closing = false;
                TXmlNode* child = ParseTag(node, closing);
                if (child)
                    ParseChildren(child, depth + 1);
                // The closing tag's name is not compared with this element's name: any closing tag
                // ends the current level.
                if (closing)
                    return;
            } else if (!token.text.empty()) {
                // Content arrives one word or quoted string at a time, and AppendText joins the
                // pieces with single spaces. Runs of whitespace between words therefore collapse.
                node->AppendText(TString(token.text.data(), int(token.text.size())), int(token.text.size()));
            }
        }
    }

private:
    TXmlChar ReadChar()
    {
        TXmlChar c;
        const int b = mSource.GetChar();
        if (b < 0)
            return c;
        c.lead = b;
        c.bytes[0] = uint8_t(b);
        // The count comes from the lead byte alone: 0xE2 gives 3. The following bytes are taken
        // without checking that they are continuation bytes.
        c.count = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        c.read = 1;
        for (int i = 1; i < c.count; ++i) {
            const int more = mSource.GetChar();
            c.bytes[i] = more < 0 ? 0xFF : uint8_t(more);
            if (more >= 0)
                c.read = i + 1;
        }
        return c;
    }

    // The bytes are pushed back last first, so the next ReadChar sees them in their original
    // order.
    void GiveBack(const TXmlChar& c)
    {
        for (int i = c.read; i-- > 0;)
            mSource.Unget(c.bytes[i]);
    }

    static void Append(std::string& text, const TXmlChar& c)
    {
        text.append(reinterpret_cast<const char*>(c.bytes), size_t(c.count));
    }

    TXmlToken ReadToken()
    {
        TXmlToken token;
        TXmlChar c;
        do {
            c = ReadChar();
            if (c.lead < 0) {
                token.end = true;
                return token;
            }
        } while (IsXmlSpace(c.lead));

        if (c.lead == '<' || c.lead == '>' || c.lead == '=') {
            token.text = char(c.lead);
        } else if (c.lead == '"') {
            token.quoted = true;
            // A quote runs to the next '"' or to the end of input. Whitespace and '<' inside it
            // stay part of the value.
            for (c = ReadChar(); c.lead >= 0 && c.lead != '"'; c = ReadChar())
                Append(token.text, c);
        } else {
            for (; c.lead >= 0; c = ReadChar()) {
                if (IsXmlSpace(c.lead) || c.lead == '<' || c.lead == '>' || c.lead == '=') {
                    GiveBack(c);
                    // Splits the '/' off "br/" in "<br/>". The '>' is given back first and the '/'
                    // after it, so the next tokens are "/" and then ">". ParseTag then treats the
                    // tag as complete, with no content.
                    if (c.lead == '>' && token.text.size() > 1 && token.text.back() == '/') {
                        token.text.pop_back();
                        mSource.Unget('/');
                    }
                    break;
                }
                Append(token.text, c);
            }
        }
        // Decoding happens after the token's bounds are fixed, so a decoded '<' or a space never
        // splits or ends a token.
        DecodeEntities(token.text, &token.fromEntity);
        return token;
    }

    // Reads the tokens after '<'. Returns the new element when its content
    // follows, null for a closing tag or an element complete in its tag.
    TXmlNode* ParseTag(TXmlNode* node, bool& closing)
    {
        // State 0 expects the tag name, state 1 an attribute name or '=', and state 2 the value.
        int state = 0;
        std::string pending;
        bool special = false;
        TXmlNode* child = nullptr;
        for (;;) {
            TXmlToken token = ReadToken();
            if (token.end)
                return child;
            if (Is(token, ">")) {
                // A tag has no content when its last bare word before '>' began with '/' or '?',
                // as in "<a/>" or "<?xml ... ?>", or when it is a declaration or comment.
                if ((!pending.empty() && (pending[0] == '/' || pending[0] == '?')) || special) {
                    node->EndElement(TString(">"));
                    return nullptr;
                }
                return child;
            }
            const TString text(token.text.data(), int(token.text.size()));
            switch (state) {
            case 0:
                if (!token.fromEntity && !token.text.empty() && token.text[0] == '/') {
                    closing = true;
                    node->EndElement(text);
                } else {
                    child = node->AddChild(text);
                    special =
                        token.text == "?xml" || token.text == "!DOCTYPE" || token.text.rfind("!--", 0) == 0;
                }
                state = 1;
                break;
            case 1:
                // Each bare word replaces `pending`, so a name with no '=' after it, such as
                // "disabled", adds no attribute.
                if (Is(token, "="))
                    state = 2;
                else
                    pending = token.text;
                break;
            default:
                // In a closing tag `child` is null, so any attributes it carries are dropped.
                if (child) {
                    child->AddAttribute(TString(pending.data(), int(pending.size())), text, token.quoted);
                    pending.clear();
                    state = 1;
                }
                break;
            }
        }
    }

    TGetChar& mSource;
    bool mAborted = false;
};

// Each byte of a multibyte UTF-8 character is escaped on its own: 0xC3 becomes "&#195;". A line
// feed becomes "&#10;".
void AppendEscaped(std::string& out, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char b = *p;
        switch (b) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (b >= 0x20 && b <= 0x7F) {
                out += char(b);
            } else {
                char ref[8];
                // The longest reference written, "&#255;", is 6 characters plus the NUL, which
                // fits in 8 bytes.
                std::snprintf(ref, sizeof(ref), "&#%d;", int(b));
                out += ref;
            }
        }
    }
}

} // namespace

TXmlNode::TXmlNode() = default;

TXmlNode::TXmlNode(const char* name) : mName(name)
{
}

TXmlNode::~TXmlNode() = default;

TXmlNode* TXmlNode::AddChild(TString name)
{
    // Each child sits in its own heap allocation, so the pointer returned stays valid when
    // mChildren grows.
    auto child = std::make_unique<TXmlNode>();
    child->mName = name;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

void TXmlNode::EndElement(TString)
{
}

void TXmlNode::AppendText(TString text, int length)
{
    if (length <= 0)
        return;
    // Written at the known end, growing by doubling: the reader hands over
    // an element's text a word at a time, and appending each word with a
    // copy of all before it made long texts quadratic to read.
    if (mTextLength > 0) {
        // mTextBytes is the byte end at which WriteAt continues. mTextLength counts the callers'
        // `length` values plus the separators. Appending "a" and then "bc" gives "a bc" with an
        // end of 4.
        mTextBytes = int(mText.WriteAt(unsigned(mTextBytes), " ", 1, true));
        ++mTextLength;
    }
    mTextBytes = int(mText.WriteAt(unsigned(mTextBytes), text.CStr(), unsigned(text.Length()), true));
    mTextLength += length;
}

void TXmlNode::AddAttribute(TString name, TString value, bool quoted)
{
    // Duplicate names are kept. GetAttribute and SetAttribute act on the first one only.
    mAttributes.push_back({name, value, quoted});
}

void TXmlNode::ParseSource(TGetChar& source)
{
    TXmlReader(source).ParseChildren(this, 0);
}

void TXmlNode::ParseFile(const char* name)
{
    if (!name)
        return;
    TGetCharFile source(name);
    if (!source.IsOpen())
        return;
    // Checks for the ZXML signature in the first four bytes. A shorter file falls through to the
    // text parser.
    char head[4] = {};
    int got = 0;
    for (; got < 4; ++got) {
        const int b = source.GetChar();
        if (b < 0)
            break;
        head[got] = char(b);
    }
    if (got == 4 && std::memcmp(head, "ZXML", 4) == 0) {
        // The compressed form is read again as a whole from its first byte, signature included,
        // and handed to ParseZxml.
        source.Reopen();
        TFile* file = source.GetFile();
        if (!file)
            return;
        FileSeek(file, 0, kSeekStart);
        const std::string data = FileReadRest(file);
        if (!data.empty())
            ParseZxml(data.data(), data.size());
        return;
    }
    // Rewinding lets the text parser see the four bytes consumed by the signature check.
    source.Rewind();
    ParseSource(source);
}

void TXmlNode::ParseString(const char* text)
{
    if (text)
        ParseString(text, std::strlen(text));
}

void TXmlNode::ParseString(const void* data, size_t size)
{
    if (!data)
        return;
    if (IsZxml(data, size)) {
        ParseZxml(data, size);
        return;
    }
    TGetCharString source(static_cast<const char*>(data), size);
    ParseSource(source);
}

void TXmlNode::ParseZxml(const void* data, size_t size)
{
    std::string text;
    // If inflation fails, the tree stays as it was.
    if (!InflateZxml(data, size, text))
        return;
    TGetCharString source(text.data(), text.size());
    ParseSource(source);
}

TString TXmlNode::ToString()
{
    TString out;
    Write(out, 0);
    // The hint only grows. The next Write reserves that many bytes, so it avoids regrowing the
    // buffer.
    if (out.Length() > mOutputSizeHint)
        mOutputSizeHint = out.Length() + 1;
    return out;
}

// Each nesting level adds four spaces. Every attribute goes on its own line. Every element gets an
// explicit closing tag, even when it is empty.
void TXmlNode::Write(TString& result, int indent) const
{
    std::string out;
    out.reserve(size_t(mOutputSizeHint));
    // Recursion is fine: parsed trees are depth-bounded.
    auto write = [&out](auto& self, const TXmlNode* node, int n) -> void {
        const std::string pad(size_t(n), ' ');
        out += pad;
        out += '<';
        out += node->mName.CStr();
        for (const TXmlAttribute& attr : node->mAttributes) {
            out += '\n';
            out.append(size_t(n + 4), ' ');
            AppendEscaped(out, attr.mName.CStr());
            out += "=";
            // An unquoted value is written bare, as it was read.
            if (attr.mQuoted)
                out += "\"";
            AppendEscaped(out, attr.mValue.CStr());
            if (attr.mQuoted)
                out += "\"";
        }
        out += ">\n";
        if (node->mTextLength != 0) {
            out += pad;
            AppendEscaped(out, node->mText.CStr());
            out += "\n";
        }
        for (const auto& child : node->mChildren)
            self(self, child.get(), n + 4);
        out += pad;
        out += "</";
        AppendEscaped(out, node->mName.CStr());
        out += ">\n";
    };
    write(write, this, indent);
    result = TString(out.data(), int(out.size()));
}

TXmlNode* TXmlNode::FindChild(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& child : mChildren)
        if (std::strcmp(child->mName.CStr(), name) == 0)
            return child.get();
    return nullptr;
}

// Each call advances mChildCursor. Once it passes the last child, every later call returns false
// and leaves `name` and `child` untouched.
bool TXmlNode::NextChild(TString& name, TXmlNode*& child)
{
    if (mChildCursor >= mChildren.size())
        return false;
    child = mChildren[mChildCursor++].get();
    name = child->mName;
    return true;
}

TString TXmlNode::GetAttribute(const char* name) const
{
    if (name)
        for (const TXmlAttribute& attr : mAttributes)
            if (std::strcmp(attr.mName.CStr(), name) == 0)
                return attr.mValue;
    return TString("");
}

void TXmlNode::SetAttribute(const char* name, const char* value)
{
    if (!name)
        return;
    for (TXmlAttribute& attr : mAttributes)
        if (std::strcmp(attr.mName.CStr(), name) == 0) {
            // Overwrites the first attribute of that name and marks it quoted, so Write puts
            // quotes around it.
            attr.mValue = TString(value);
            attr.mQuoted = true;
            return;
        }
    mAttributes.push_back({TString(name), TString(value), true});
}

void TXmlNode::SetAttributeInt(const char* name, int value)
{
    SetAttribute(name, TString::Format("%d", value).CStr());
}

TString EscapeXmlText(const char* text)
{
    std::string out;
    if (text) {
        out.reserve(std::strlen(text) * 2);
        AppendEscaped(out, text);
    }
    return TString(out.data(), int(out.size()));
}

void DecodeXmlEntities(TString& token, int& length, bool* startsWithEntity)
{
    // A length of 0, a negative length, or one above Length() means the whole string.
    std::string text(token.CStr(), size_t(length > 0 && length <= token.Length() ? length : token.Length()));
    DecodeEntities(text, startsWithEntity);
    token = TString(text.data(), int(text.size()));
    // After decoding, `length` holds the byte count of the decoded text: "&amp;" of length 5
    // becomes "&" of length 1.
    length = int(text.size());
}
