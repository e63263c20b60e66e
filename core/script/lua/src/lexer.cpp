/*
 * Turns the character stream from a TZio into tokens for the parser, one per Next call, with at
 * most one token of lookahead held in mAhead until Next takes it. luaX_lex skips blanks, newlines
 * and comments, then hands off to readers for names, numerals and quoted, long and wide strings
 * based on the current character. Most readers keep the literal's raw text in mBuffer, for error
 * messages, and leave the value in a TSemInfo. Lines are counted only in NewLine, and each '\n'
 * the lexer consumes goes through it. The error methods build "chunk:line: msg near `text'" and
 * throw TSyntaxError, so none of them returns.
 */
#include "core/script/lua/src/lexer.h"

#include "core/script/lua/src/object.h"

#include <climits>

namespace lua {

// luaX_token2str indexes this by token - FIRST_RESERVED, so its order follows the token codes from
// FIRST_RESERVED to TK_EOS. The reserved words come first, which ReservedIndex relies on; entries
// such as "*name" only name a token class in messages.
const char* const TokenTexts[TK_EOS - FIRST_RESERVED + 1] = {
    "and",      "break", "continue", "do",      "else",     "elseif", "end", "false",  "for",
    "function", "if",    "in",       "local",   "nil",      "not",    "or",  "repeat", "return",
    "then",     "true",  "until",    "while",   "*name",    "..",     "...", "==",     ">=",
    "<=",       "~=",    "*number",  "*string", "*wstring", "<<",     ">>",  "<eof>",
};

namespace {

// Fixed ASCII classes: a 16-bit character never indexes a table here.
constexpr bool IsAlpha(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsAlnum(int c)
{
    return IsAlpha(c) || IsDigit(c);
}
constexpr bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The escape letters shared by narrow and wide literals.
int SimpleEscape(int c)
{
    // Returns -1 for any other letter, so ReadQuoted goes on to the hex, decimal and literal
    // forms.
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return -1;
    }
}

// Encodes one 16-bit unit as one to three UTF-8 bytes: 0xE9 has 0xE9>>6 = 3 and 0xE9&0x3F = 0x29,
// giving 0xC3 0xA9.
void AppendUtf8(std::string& out, int unit)
{
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

} // namespace

// Returns the word's 1-based place among the reserved words, or 0 for an ordinary name; readname
// turns "and" (place 1) into FIRST_RESERVED.
int ReservedIndex(std::string_view word)
{
    for (int i = 0; i < NumReserved; ++i)
        if (word == TokenTexts[i])
            return i + 1;
    return 0;
}

// Setting mAhead to TK_EOS marks that no lookahead is pending, and the first Advance loads
// mCurrent before anything inspects it.
TLexer::TLexer(TZio& z, std::string source) : mZio(z), mSource(std::move(source))
{
    mAhead.token = TK_EOS;
    Advance();
    // A first line starting with # is skipped (Unix script execution).
    if (mCurrent == '#') {
        // The '\n' is left current, so luaX_lex counts the skipped line through NewLine.
        while (mCurrent != '\n' && mCurrent != EOZ)
            Advance();
    }
}

std::string TLexer::luaX_token2str(int token) const
{
    if (token < FIRST_RESERVED)
        return std::string(1, static_cast<char>(token));
    return TokenTexts[token - FIRST_RESERVED];
}

void TLexer::luaX_errorline(std::string_view msg, std::string_view near, int line) const
{
    char id[MaxSourceId];
    luaO_chunkid(id, mSource.c_str(), static_cast<int>(MaxSourceId));
    std::string text = id;
    text += ':';
    text += std::to_string(line);
    text += ": ";
    text += msg;
    text += " near `";
    text += near;
    text += '\'';
    throw TSyntaxError{std::move(text)};
}

void TLexer::luaX_error(std::string_view msg, std::string_view near) const
{
    luaX_errorline(msg, near, mLineNumber);
}

// luaX_error always throws, so no case falls through to the next. Names show their text, while
// numbers and strings show the raw literal kept in mBuffer.
void TLexer::luaX_syntaxerror(std::string_view msg) const
{
    switch (mToken.token) {
    case TK_NAME:
        luaX_error(msg, mToken.info.text);
    case TK_STRING:
    case TK_NUMBER:
        luaX_error(msg, mBuffer);
    default:
        luaX_error(msg, luaX_token2str(mToken.token));
    }
}

// At end of input the partial literal is useless, so "<eof>" is shown instead.
void TLexer::luaX_lexerror(std::string_view msg, int token) const
{
    if (token == TK_EOS)
        luaX_error(msg, luaX_token2str(token));
    luaX_error(msg, mBuffer);
}

void TLexer::NewLine()
{
    Advance(); // skip the '\n'
    // Checked before the increment so the count cannot overflow.
    if (mLineNumber == INT_MAX)
        luaX_error("too many lines in a chunk (limit=" + std::to_string(INT_MAX) + ")",
                   luaX_token2str(mToken.token));
    ++mLineNumber;
}

void TLexer::Next()
{
    // mLastLine keeps the line of the token just finished, before lexing moves mLineNumber past
    // later newlines.
    mLastLine = mLineNumber;
    if (mAhead.token != TK_EOS) {
        mToken = std::move(mAhead);
        mAhead = TTokenValue{};
        mAhead.token = TK_EOS;
    } else {
        mToken.token = luaX_lex(mToken.info);
    }
}

void TLexer::Lookahead()
{
    // Overwrites mAhead, so it must not be called while a lookahead is still pending.
    mAhead.token = luaX_lex(mAhead.info);
}

// With leadingPoint the '.' was already consumed by luaX_lex and is saved here, so ".5" reaches
// luaO_str2d as ".5".
void TLexer::read_numeral(bool leadingPoint, TSemInfo& info)
{
    bool fractional = leadingPoint;
    if (leadingPoint)
        Save('.');
    while (IsDigit(mCurrent))
        SaveAndAdvance();
    if (mCurrent == '.') {
        fractional = true;
        SaveAndAdvance();
        // A second point right after the first, as in "1..2", is rejected rather than read as the
        // number 1. followed by concatenation.
        if (mCurrent == '.') {
            SaveAndAdvance();
            luaX_lexerror("ambiguous syntax (decimal point x string concatenation)", TK_NUMBER);
        }
    }
    while (IsDigit(mCurrent))
        SaveAndAdvance();
    if (mCurrent == 'e' || mCurrent == 'E') {
        fractional = true;
        SaveAndAdvance();
        if (mCurrent == '+' || mCurrent == '-')
            SaveAndAdvance();
        while (IsDigit(mCurrent))
            SaveAndAdvance();
    }
    // fractional only chooses the message: "1.2.3" is reported as a malformed number, while a
    // plain digit run failing conversion is reported as a malformed integer.
    if (!luaO_str2d(mBuffer.c_str(), &info.number))
        luaX_lexerror(fractional ? "malformed number" : "malformed integer", TK_NUMBER);
}

void TLexer::ReadHexNumeral(TSemInfo& info)
{
    // "0" was saved and 'x' is current.
    SaveAndAdvance();
    uint32_t value = 0;
    // At most 8 digits fit the uint32_t, so "0x1F" gives 31. A ninth hex digit is left unread and
    // starts the next token, and "0x" with no digits gives 0.
    for (int n = 0; n < 8 && HexValue(mCurrent) >= 0; ++n) {
        value = value * 16 + static_cast<uint32_t>(HexValue(mCurrent));
        SaveAndAdvance();
    }
    info.number = value;
}

void TLexer::read_long_string(TSemInfo* info)
{
    // Both opening brackets are in the buffer, the second one is current.
    mBuffer.assign("[");
    SaveAndAdvance();
    if (mCurrent == '\n')
        NewLine(); // the first new line is not part of the text
    // Each inner "[[" raises nesting and each "]]" seen at nesting above zero lowers it, staying
    // in the text. Only a "]]" at nesting 0 ends the literal.
    int nesting = 0;
    for (;;) {
        switch (mCurrent) {
        // luaX_lexerror throws, so this case never falls into the next.
        case EOZ:
            luaX_lexerror(info ? "unfinished long string" : "unfinished long comment", TK_EOS);
        case '[':
            SaveAndAdvance();
            if (mCurrent == '[') {
                ++nesting;
                SaveAndAdvance();
            }
            continue;
        case ']':
            SaveAndAdvance();
            if (mCurrent == ']') {
                if (nesting == 0) {
                    SaveAndAdvance();
                    // The buffer holds both bracket pairs, so with "[[ab]]" (size 6) the text is 2
                    // characters from offset 2: "ab".
                    if (info)
                        info->text.assign(mBuffer, 2, mBuffer.size() - 4);
                    return;
                }
                --nesting;
                SaveAndAdvance();
            }
            continue;
        case '\n':
            Save('\n');
            NewLine();
            continue;
        // A comment stores only brackets and newlines, so its buffer stays small.
        default:
            if (info)
                SaveAndAdvance();
            else
                Advance(); // comment text is dropped
        }
    }
}

int TLexer::ReadHexEscape(int maxDigits)
{
    int value = 0;
    // maxDigits caps the value: 2 digits give at most 0xFF for narrow strings and 4 give at most
    // 0xFFFF for wide ones. "\x4g" yields 4 and leaves 'g' as an ordinary character.
    for (int n = 0; n < maxDigits && HexValue(mCurrent) >= 0; ++n) {
        value = value * 16 + HexValue(mCurrent);
        Advance();
    }
    return value;
}

// Stops at the delimiter without consuming it, leaving that to the caller. The store callback
// decides how each decoded unit is kept.
template <typename Store> void TLexer::ReadQuoted(int delimiter, int hexDigits, Store store)
{
    while (mCurrent != delimiter) {
        switch (mCurrent) {
        case EOZ:
            luaX_lexerror("unfinished string", TK_EOS);
        // An unescaped newline ends the literal as an error; only a backslash-newline continues
        // it.
        case '\n':
            luaX_lexerror("unfinished string", TK_STRING);
        case '\\': {
            Advance();
            int c = mCurrent;
            if (int e = SimpleEscape(c); e >= 0) {
                store(e);
                Advance();
            } else if (c == '\n') {
                // The newline is stored as text, and NewLine both consumes it and counts the line.
                store('\n');
                NewLine();
            } else if (c == EOZ) {
                // reported as an unfinished string on the next turn
            } else if (c == 'x') {
                Advance();
                if (HexValue(mCurrent) >= 0)
                    store(ReadHexEscape(hexDigits));
                else
                    store('x');
            } else if (IsDigit(c)) {
                // Reads at most three decimal digits: "\0659" gives 65 followed by '9', while
                // "\256" exceeds UCHAR_MAX and is rejected.
                int value = 0;
                int n = 0;
                do {
                    value = value * 10 + (mCurrent - '0');
                    Advance();
                } while (++n < 3 && IsDigit(mCurrent));
                if (value > UCHAR_MAX)
                    luaX_lexerror("escape sequence too large", TK_STRING);
                store(value);
            } else {
                // Any other escaped character stands for itself, which covers "\\", "\"" and "\'".
                store(c);
                Advance();
            }
            break;
        }
        default:
            store(mCurrent);
            Advance();
        }
    }
}

void TLexer::read_string(int delimiter, TSemInfo& info)
{
    mBuffer.clear();
    SaveAndAdvance();
    ReadQuoted(delimiter, 2, [this](int c) { Save(c); });
    SaveAndAdvance();
    // The buffer holds the decoded contents between both quotes, so for 'ab' it is "'ab'" and the
    // text keeps offsets 1 to 2.
    info.text.assign(mBuffer, 1, mBuffer.size() - 2);
}

void TLexer::read_wstring(TSemInfo& info)
{
    // 'L' is consumed and the opening quote is current. The buffer keeps a
    // readable copy of the literal for error messages.
    mBuffer.assign("L\"");
    Advance();
    info.wide.clear();
    // Each unit goes to the UTF-16 value, and its UTF-8 form goes to the buffer so messages stay
    // readable.
    ReadQuoted('"', 4, [&](int unit) {
        info.wide.push_back(static_cast<char16_t>(unit));
        AppendUtf8(mBuffer, unit);
    });
    Advance();
    mBuffer.push_back('"');
}

int TLexer::readname(TSemInfo& info)
{
    while (IsAlnum(mCurrent)) {
        info.text.push_back(static_cast<char>(mCurrent));
        Advance();
    }
    // info.text already holds any prefix, empty or "L", so "Lx" is read whole as one name.
    int reserved = ReservedIndex(info.text);
    return reserved ? FIRST_RESERVED + reserved - 1 : TK_NAME;
}

int TLexer::luaX_lex(TSemInfo& info)
{
    for (;;) {
        switch (mCurrent) {
        case '\n':
            NewLine();
            continue;
        case '-':
            Advance();
            if (mCurrent != '-')
                return '-';
            Advance();
            // "--[[" opens a long comment; "--[" followed by anything else is an ordinary line
            // comment.
            if (mCurrent == '[') {
                Advance();
                if (mCurrent == '[') {
                    read_long_string(nullptr);
                    continue;
                }
            }
            // The '\n' stays current so the next turn counts it through NewLine.
            while (mCurrent != '\n' && mCurrent != EOZ)
                Advance();
            continue;
        case '[':
            Advance();
            if (mCurrent != '[')
                return '[';
            read_long_string(&info);
            return TK_STRING;
        case '=':
            Advance();
            if (mCurrent != '=')
                return '=';
            Advance();
            return TK_EQ;
        case '<':
            Advance();
            if (mCurrent == '<') {
                Advance();
                return TK_SHL;
            }
            if (mCurrent != '=')
                return '<';
            Advance();
            return TK_LE;
        case '>':
            Advance();
            if (mCurrent == '>') {
                Advance();
                return TK_SHR;
            }
            if (mCurrent != '=')
                return '>';
            Advance();
            return TK_GE;
        case '~':
            Advance();
            if (mCurrent != '=')
                return '~';
            Advance();
            return TK_NE;
        case '"':
        case '\'':
            read_string(mCurrent, info);
            return TK_STRING;
        case '.':
            Advance();
            if (mCurrent == '.') {
                Advance();
                if (mCurrent == '.') {
                    Advance();
                    return TK_DOTS;
                }
                return TK_CONCAT;
            }
            if (!IsDigit(mCurrent))
                return '.';
            mBuffer.clear();
            read_numeral(true, info);
            return TK_NUMBER;
        case EOZ:
            return TK_EOS;
        default:
            if (IsSpace(mCurrent)) {
                Advance();
                continue;
            }
            if (IsDigit(mCurrent)) {
                mBuffer.clear();
                if (mCurrent == '0') {
                    SaveAndAdvance();
                    // Only a lowercase 'x' starts a hex numeral. Otherwise the saved "0" becomes
                    // the start of a decimal numeral.
                    if (mCurrent == 'x') {
                        ReadHexNumeral(info);
                        return TK_NUMBER;
                    }
                }
                read_numeral(false, info);
                return TK_NUMBER;
            }
            if (IsAlpha(mCurrent)) {
                // 'L' directly before '"' starts a wide string; in any other case it is the first
                // letter of a name.
                if (mCurrent == 'L') {
                    Advance();
                    if (mCurrent == '"') {
                        read_wstring(info);
                        return TK_WSTRING;
                    }
                    info.text.assign("L");
                    return readname(info);
                }
                info.text.clear();
                return readname(info);
            }
            int c = mCurrent;
            // Codes from 255 up are rejected, as are control characters. Any other single
            // character is returned as its own token code.
            if (c >= 255)
                luaX_error("invalid wide char", "char(" + std::to_string(c) + ")");
            if (c < 32 || c == 127)
                luaX_error("invalid control char", "char(" + std::to_string(c) + ")");
            Advance();
            return c;
        }
    }
}

} // namespace lua
