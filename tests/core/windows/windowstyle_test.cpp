// Window styles: where a key is looked for (the description, the current
// default style, its chain of parents, never the description's own parent),
// how found values convert, and that every getter leaves the script stack
// as it found it.

#include "core/platform/log.h"
#include "core/script/luafunction.h"
#include "core/windows/windowstyle.h"
#include "tests/core/script/scripttestsupport.h"
#include "windowtestsupport.h"

namespace {

using hmtest::Describe;

class Style : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        // Each test starts with an empty table as the default style, so keys not in the
        // description read as absent until a test sets the default style itself.
        Run("gCurrentDefaultStyle = {}");
    }
    // Matches whole log lines only; the raising-metamethod check below uses a prefix match
    // instead, because that message ends with the script error's text.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : LogMessages())
            if (line == text)
                return true;
        return false;
    }
    // The value of `key` read as a string through a style of `description`,
    // "<absent>" when it is not found; the stack must come out as it went in.
    std::string Read(const std::string& description, const char* key)
    {
        auto table = Describe(*mScript, "d = " + description);
        // The height is taken after Describe has run, so the check below measures only what the
        // getter itself leaves on the stack.
        const int top = lua_gettop(L);
        TWindowStyle style(table.get());
        const std::string value = style.GetString(key, "<absent>").CStr();
        EXPECT_EQ(lua_gettop(L), top);
        return value;
    }
};

// Traces for the cases below: for '{}' and 'font', the description lacks it and the default style
// gives 'default'; 'size' falls through to the default's parent, giving 'middle'; 'deep' reaches
// base, two parents up.
TEST_F(Style, LookupOrderMatrix)
{
    Run("base = {font = 'base', size = 'base', deep = 'base'}"
        "middle = {parent = base, font = 'middle', size = 'middle'}"
        "gCurrentDefaultStyle = {parent = middle, font = 'default'}"
        "own = {only = 'own parent'}");
    const struct {
        const char* description;
        const char* key;
        const char* value;
    } cases[] = {
        {"{font = 'description'}", "font", "description"},
        {"{}", "font", "default"},
        {"{}", "size", "middle"},
        {"{}", "deep", "base"},
        {"{}", "missing", "<absent>"},
        {"{parent = own}", "only", "<absent>"},
        {"{parent = own}", "deep", "base"},
        {"{font = false}", "font", ""}, // false is found, and reads ""
        {"'not a table'", "globalkey", "global"},
    };
    // Set before the loop for the last case, where a description that is not a table still reads
    // 'globalkey' as 'global'.
    Run("globalkey = 'global'");
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.description, c.key), c.value) << c.description << " " << c.key;
    // A default style that is not a table ends the lookup.
    Run("gCurrentDefaultStyle = 'plain'");
    // Even though middle and base are still defined, none of them is reached once the default
    // style is a string.
    EXPECT_EQ(Read("{}", "font"), "<absent>");
    // Metamethods of a description take part.
    Run("gCurrentDefaultStyle = {}");
    // The description is read through Lua's indexing, so __index answers for any key the table
    // lacks.
    EXPECT_EQ(Read("setmetatable({}, {__index = function(t, k) return 'meta ' .. k end})", "x"), "meta x");
    // One that raises reads as absent, and is logged.
    EXPECT_EQ(Read("setmetatable({}, {__index = function() error('no such key') end})", "x"), "<absent>");
    bool logged = false;
    for (const std::string& line : LogMessages())
        logged = logged || line.find("ERROR: TWindowStyle: reading 'x' failed:") == 0;
    EXPECT_TRUE(logged);
    // A long error is logged by its start and its length.
    EXPECT_EQ(Read("setmetatable({}, {__index = function() error(string.rep('x', 5000), 0) end})", "y"),
              "<absent>");
    // Level 0 keeps position information off the error, so the exact line can be matched: the
    // first 4096 bytes, then the total length.
    EXPECT_TRUE(
        Logged("ERROR: TWindowStyle: reading 'y' failed: " + std::string(4096, 'x') + "... (5000 bytes)"));
}

TEST_F(Style, AParentChainThatLoopsEndsAsAbsent)
{
    // a and b name each other as parent, so walking up from the default style would never end
    // without the 64-table cap.
    Run("a = {}; b = {parent = a}; a.parent = b; gCurrentDefaultStyle = {parent = a}");
    EXPECT_EQ(Read("{}", "anything"), "<absent>");
    EXPECT_TRUE(Logged("ERROR: style chain longer than 64 tables; 'anything' read as absent"));
    // A key in the description is found before the looping chain is walked, so nothing is logged
    // as absent.
    EXPECT_EQ(Read("{anything = 1}", "anything"), "1");
}

TEST_F(Style, GettersConvertFoundValues)
{
    auto table = Describe(*mScript, "d = {int = 2.9, neg = -2.9, numtext = '12', word = 'abc', big = 1e30,"
                                    "  two = 2, zero = 0, yes = true, no = false, text = 'true', list = {},"
                                    "  rect = {1, 2.5, 3}, notrect = 7, f = function() return 1 end}");
    const int top = lua_gettop(L);
    TWindowStyle style(table.get());
    // GetInt truncates toward zero (2.9 gives 2, -2.9 gives -2) and parses numeric text such as
    // '12'.
    EXPECT_EQ(style.GetInt("int", 0), 2);
    EXPECT_EQ(style.GetInt("neg", 0), -2);
    EXPECT_EQ(style.GetInt("numtext", 0), 12);
    // Text that is not a number reads as 0, not as the default 5.
    EXPECT_EQ(style.GetInt("word", 5), 0);
    // Out-of-range numbers are clamped: 1e30 gives INT_MAX.
    EXPECT_EQ(style.GetInt("big", 0), INT_MAX);
    EXPECT_EQ(style.GetInt("missing", -7), -7);
    EXPECT_DOUBLE_EQ(style.GetNumber("neg", 0), -2.9);
    EXPECT_DOUBLE_EQ(style.GetNumber("missing", 1.5), 1.5);
    EXPECT_EQ(style.GetString("int", ""), TString("2.9"));
    // A table is found, so it reads as "" rather than the default "x".
    EXPECT_EQ(style.GetString("list", "x"), TString(""));
    EXPECT_TRUE(style.GetBool("two", false));
    EXPECT_FALSE(style.GetBool("zero", true));
    EXPECT_TRUE(style.GetBool("yes", false));
    EXPECT_FALSE(style.GetBool("no", true));
    EXPECT_TRUE(style.GetBool("missing", true));
    // Only numbers and booleans convert: the string 'true' and a table both read false and each
    // leaves a PopBool line in the log.
    EXPECT_FALSE(style.GetBool("text", true));
    EXPECT_FALSE(style.GetBool("list", true));
    float rect[4] = {9, 9, 9, 9};
    // Missing elements become 0; a non-table value zeroes all four; a missing key leaves the
    // caller's array untouched.
    style.GetRect("rect", rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{1, 2.5f, 3, 0}));
    style.GetRect("notrect", rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 0, 0}));
    float defaults[4] = {1, 2, 3, 4};
    style.GetRect("missing", defaults);
    EXPECT_EQ(std::vector<float>(defaults, defaults + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(style.GetTable("missing"), nullptr);
    EXPECT_EQ(style.GetFunction("missing"), nullptr);
    std::unique_ptr<TLuaTable> list(style.GetTable("list"));
    ASSERT_NE(list, nullptr);
    std::unique_ptr<TLuaFunction> f(style.GetFunction("f"));
    ASSERT_NE(f, nullptr);
    // Call returns 0 and leaves the function's result on the stack, popped below so the height
    // matches top again.
    EXPECT_EQ(f->Call(), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(Logged("PopBool used on lua string true"));
    EXPECT_TRUE(Logged("PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"));
}

TEST(StyleWithoutScript, ReadsEveryKeyAsAbsent)
{
    // With no description every getter returns its default, and a window initialised from it keeps
    // an empty rectangle.
    TWindowStyle style(nullptr);
    EXPECT_EQ(style.GetInt("x", 3), 3);
    EXPECT_EQ(style.GetString("name", "n"), TString("n"));
    EXPECT_EQ(style.GetTable("t"), nullptr);
    TWindow window;
    window.Init(style);
    EXPECT_EQ(window.GetRect(), TRect());
}

} // namespace
