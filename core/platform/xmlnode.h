#pragma once
// The engine's XML tree and its forgiving reader and writer.
//
// The reader tokenises: '<', '>' and '=' are tokens of their own, a double
// quote starts a quoted token, anything else runs to white space or one of
// those three. Entities are decoded in every token, and a token that begins
// with an entity is never markup. Text tokens are joined with single blanks.
// Declarations and comments become children named "?xml", "!DOCTYPE" or
// "!--...". Nothing is ever reported: a damaged document leaves whatever was
// built. Nesting deeper than kMaxXmlDepth ends the parse there.
//
// Parsing into a fresh node makes it a nameless container whose children are
// the document's top-level elements.

#include "core/platform/tstring.h"

#include <cstddef>
#include <memory>
#include <vector>

class TGetChar;

constexpr int kMaxXmlDepth = 256;

struct TXmlAttribute {
    TString mName;
    TString mValue;
    // Written in double quotes (read quoted, or set by SetAttribute).
    bool mQuoted = false;
};

class TXmlNode {
public:
    TXmlNode();
    explicit TXmlNode(const char* name);
    virtual ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    // Hooks the reader calls; subclasses may build other trees.
    virtual TXmlNode* AddChild(TString name);
    // Called on this node when one of its elements ends (">" for an element
    // complete in its tag, the closing-tag token otherwise).
    virtual void EndElement(TString token);
    // Appends one blank first when the node has text already.
    virtual void AppendText(TString text, int length);
    virtual void AddAttribute(TString name, TString value, bool quoted);

    TXmlNode* AddChild(const char* name) { return AddChild(TString(name)); }

    // Parses an engine file (plain or ZXML) as children of this node.
    void ParseFile(const char* name);
    // Parses NUL-terminated plain text.
    void ParseString(const char* text);
    // Parses `size` bytes: plain text, or a ZXML container checked against
    // `size`. A ZXML block can only be parsed through this form, since its
    // length is part of the check.
    void ParseString(const void* data, size_t size);

    // This node and its subtree as indented XML.
    TString ToString();

    const TString& GetName() const { return mName; }
    TString GetText() const { return mText; }
    int GetTextLength() const { return mTextLength; }

    // First child of that name (byte compare), or null.
    TXmlNode* FindChild(const char* name) const;
    size_t GetChildCount() const { return mChildren.size(); }
    TXmlNode* GetChild(size_t index) const
    {
        return index < mChildren.size() ? mChildren[index].get() : nullptr;
    }
    void ResetChildIterator() { mChildCursor = 0; }
    // False at the end; else the child under the cursor, and the cursor moves on.
    bool NextChild(TString& name, TXmlNode*& child);

    // Value of the first attribute of that name, or "".
    TString GetAttribute(const char* name) const;
    const std::vector<TXmlAttribute>& GetAttributes() const { return mAttributes; }
    // Sets the first attribute of that name (marking it quoted) or appends one.
    void SetAttribute(const char* name, const char* value);
    void SetAttributeInt(const char* name, int value);

private:
    void Write(TString& out, int indent) const;
    void ParseZxml(const void* data, size_t size);
    void ParseSource(TGetChar& source);

    TString mText;
    int mTextLength = 0;
    // Bytes held in mText: a word with a NUL in it counts in mTextLength
    // but keeps only its bytes before the NUL.
    int mTextBytes = 0;
    int mOutputSizeHint = 4096;
    TString mName;
    std::vector<std::unique_ptr<TXmlNode>> mChildren;
    size_t mChildCursor = 0;
    std::vector<TXmlAttribute> mAttributes;
};

// Escaped copy for output: & < > " ' become entities; bytes below 0x20 and
// from 0x80 up become "&#<byte>;", so UTF-8 text is written byte by byte.
TString EscapeXmlText(const char* text);

// Replaces entities in `token` in place and updates `length`. Decimal
// references below 256 give that single byte (the writer's own form);
// larger ones and hexadecimal ones give the character's UTF-8 bytes. A
// malformed reference stays as written. `startsWithEntity`, when given, tells
// whether the first character came from an entity.
void DecodeXmlEntities(TString& token, int& length, bool* startsWithEntity);
