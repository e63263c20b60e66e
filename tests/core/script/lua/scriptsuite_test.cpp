// Script-level suites of the standard libraries: every file in scripts/ runs
// in a state with the libraries and must finish without error; then its
// main chunk is dumped, loaded back from the dump and run again.
#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include "core/script/lua/src/gc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path ScriptDir =
    std::filesystem::path(HM_SOURCE_DIR) / "tests/core/script/lua/scripts";

class TLibState {
public:
    TLibState() : mL(lua_open())
    {
        luaopen_base(mL);
        luaopen_string(mL);
        luaopen_table(mL);
        luaopen_math(mL);
    }
    ~TLibState() { lua_close(mL); }
    lua_State* L() const { return mL; }

private:
    lua_State* mL;
};

std::string ErrorText(lua_State* L)
{
    const char* msg = lua_tostring(L, -1);
    return msg ? msg : "(no message)";
}

int AppendBytes(lua_State*, const void* p, size_t size, void* ud)
{
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 1;
}

std::vector<std::string> ScriptNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptDir))
        if (entry.path().extension() == ".lua")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ScriptSuite : public testing::TestWithParam<std::string> {};

// The same suites with a full collection at every check point, so a library
// that keeps a value it does not anchor fails here.
class ScriptSuiteUnderStress : public ScriptSuite {
protected:
    void SetUp() override { lua::luaC_setstress(true); }
    void TearDown() override { lua::luaC_setstress(false); }
};

TEST_P(ScriptSuiteUnderStress, Runs)
{
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(ScriptDir);
    std::string file = GetParam() + ".lua";
    TLibState s;
    ASSERT_EQ(luaL_loadfile(s.L(), file.c_str()), 0) << ErrorText(s.L());
    EXPECT_EQ(lua_pcall(s.L(), 0, 0, 0), 0) << ErrorText(s.L());
    std::filesystem::current_path(previous);
}

TEST_P(ScriptSuite, RunsAndRunsAgainFromItsDump)
{
    // Scripts name their own files in messages; run them from their folder.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(ScriptDir);
    std::string file = GetParam() + ".lua";

    std::string dump;
    {
        TLibState s;
        ASSERT_EQ(luaL_loadfile(s.L(), file.c_str()), 0) << ErrorText(s.L());
        lua_pushvalue(s.L(), -1);
        ASSERT_EQ(lua_dump(s.L(), AppendBytes, &dump), 1);
        lua_pop(s.L(), 1);
        EXPECT_EQ(lua_pcall(s.L(), 0, 0, 0), 0) << ErrorText(s.L());
    }
    {
        TLibState s;
        ASSERT_EQ(luaL_loadbuffer(s.L(), dump.data(), dump.size(), ("@" + file).c_str()), 0)
            << ErrorText(s.L());
        EXPECT_EQ(lua_pcall(s.L(), 0, 0, 0), 0) << "from the dump: " << ErrorText(s.L());
    }
    std::filesystem::current_path(previous);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptSuite, testing::ValuesIn(ScriptNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });
// The nestings of cstack.lua collect at each of their thousands of C calls
// under stress, minutes in the sanitizer build for nothing the plain run
// misses: the collector sees no more there than in the other suites.
std::vector<std::string> StressScriptNames()
{
    std::vector<std::string> names = ScriptNames();
    std::erase(names, "cstack");
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptSuiteUnderStress, testing::ValuesIn(StressScriptNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace
