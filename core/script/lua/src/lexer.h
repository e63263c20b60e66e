#pragma once
// Lexer of the script language: turns the characters of a TZio into tokens.
//
// Sources are 8-bit text, or UTF-16 little-endian when the stream was
// switched to wide characters; every character is then one 16-bit unit and
// only wide literals keep units above 255. Character classes are fixed
// ASCII, never the C library's locale.
//
// Semantic values stay plain text here; the parser interns what it keeps.

#include "core/script/lua/include/lua.h"
#include "core/script/lua/src/zio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lua {

// Token codes. Single characters are their own codes; the rest start at
// FIRST_RESERVED. The order is fixed (error texts and the parser rely on it).
enum Token : int {
    TK_AND = 257,
    TK_BREAK,
    TK_CONTINUE,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FALSE,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_TRUE,
    TK_UNTIL,
    TK_WHILE,
    TK_NAME,
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_STRING,
    TK_WSTRING,
    TK_SHL,
    TK_SHR,
    TK_EOS,
};

inline constexpr int FIRST_RESERVED = 257;
// Reserved words are the codes TK_AND .. TK_WHILE.
inline constexpr int NumReserved = TK_WHILE - FIRST_RESERVED + 1;
// Longest chunk id in syntax error messages, terminator included.
inline constexpr size_t MaxSourceId = 80;

// Texts of the tokens from FIRST_RESERVED on, indexed by code - FIRST_RESERVED.
extern const char* const TokenTexts[TK_EOS - FIRST_RESERVED + 1];

// Reserved index 1..NumReserved of a word, or 0 when it is not reserved.
int ReservedIndex(std::string_view word);

struct TSemInfo {
    double number = 0;
    std::string text;    // TK_NAME, TK_STRING
    std::u16string wide; // TK_WSTRING
};

struct TTokenValue {
    int token = TK_EOS;
    TSemInfo info;
};

// A syntax or lexical error; the parse entry point turns it into a runtime
// error. `message` is complete ("chunk:line: ... near ..."). Overflowing a
// table of the function (constants, nested functions) is a plain run-time
// error without position, as the published runtime reports it.
struct TSyntaxError {
    std::string message;
    int status = LUA_ERRSYNTAX;
};

class TLexer {
public:
    // `source` is the chunk name as given to the loader ("=stdin", "@file"...).
    TLexer(TZio& z, std::string source);

    // Advances to the next token (the lookahead one when there is one).
    void Next();
    // Reads the token after the current one without consuming it.
    void Lookahead();

    const TTokenValue& Current() const { return mToken; }
    TTokenValue& Current() { return mToken; }
    const TTokenValue& Ahead() const { return mAhead; }
    int Token() const { return mToken.token; }

    int LineNumber() const { return mLineNumber; }
    // Line of the last token consumed (for line info of emitted code).
    int LastLine() const { return mLastLine; }
    const std::string& Source() const { return mSource; }

    // Text of a token for messages ("and", "<eof>", "=" ...).
    std::string luaX_token2str(int token) const;

    // "chunk:line: msg near `current token'".
    [[noreturn]] void luaX_syntaxerror(std::string_view msg) const;
    // "chunk:line: msg near `near'" at the current line.
    [[noreturn]] void luaX_error(std::string_view msg, std::string_view near) const;
    [[noreturn]] void luaX_errorline(std::string_view msg, std::string_view near, int line) const;

private:
    int luaX_lex(TSemInfo& info);
    void Advance() { mCurrent = mZio.GetChar(); }
    void Save(int c) { mBuffer.push_back(static_cast<char>(c & 0xFF)); }
    void SaveAndAdvance()
    {
        Save(mCurrent);
        Advance();
    }
    void NewLine();
    [[noreturn]] void luaX_lexerror(std::string_view msg, int token) const;

    void read_numeral(bool leadingPoint, TSemInfo& info);
    void ReadHexNumeral(TSemInfo& info);
    void read_long_string(TSemInfo* info);
    // The body of a quoted literal up to its closing delimiter, which stays
    // current: each character and escape value goes to store(int); a \x
    // escape reads up to hexDigits digits.
    template <typename Store> void ReadQuoted(int delimiter, int hexDigits, Store store);
    void read_string(int delimiter, TSemInfo& info);
    void read_wstring(TSemInfo& info);
    int readname(TSemInfo& info);
    // After a backslash and `x` at a hex digit: up to `maxDigits` digits.
    int ReadHexEscape(int maxDigits);

    TZio& mZio;
    std::string mSource;
    int mCurrent = EOZ;
    int mLineNumber = 1;
    int mLastLine = 1;
    TTokenValue mToken;
    TTokenValue mAhead;
    // Raw text of the last numeral or string read, for error messages.
    std::string mBuffer;
};

} // namespace lua
