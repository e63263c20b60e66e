#pragma once
// Shared pieces of the script binding tests: a log captured in a scratch
// folder, script files served from memory blocks, and a main script.

#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/script/script.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class TScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hm_scriptlog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mLogFolder = pattern;
        OpenLog(mLogFolder.c_str());
        mScript = std::make_unique<TScript>();
        L = mScript->GetState();
    }
    void TearDown() override
    {
        mScript.reset();
        OpenLog(nullptr);
        std::filesystem::remove_all(mLogFolder);
        ClearFileMap();
    }

    // The messages logged so far, one entry per LogMessage call (a message
    // may hold line breaks of its own).
    std::vector<std::string> LogMessages() const
    {
        std::ifstream file(mLogFolder + "/logfile.txt");
        std::stringstream buffer;
        buffer << file.rdbuf();
        std::string text = buffer.str();
        std::vector<std::string> messages;
        // Every entry starts with a 24-character ctime stamp and ": ".
        size_t at = 0;
        while (at + 26 <= text.size()) {
            size_t next = text.find("\n", at + 26);
            while (next != std::string::npos && next + 1 < text.size() &&
                   !(next + 27 <= text.size() && text.compare(next + 25, 2, ": ") == 0))
                next = text.find("\n", next + 1);
            if (next == std::string::npos)
                next = text.size();
            messages.push_back(text.substr(at + 26, next - at - 26));
            at = next + 1;
        }
        return messages;
    }
    void ClearLog() { OpenLog(mLogFolder.c_str()); }

    // Registers script text as a file; the text must outlive the test.
    static void AddFile(const char* name, const std::string& text)
    {
        RegisterMemoryFile(name, text.data(), text.size());
    }

    void Run(const char* text) { mScript->DoLuaString(text); }
    std::string GlobalString(const char* name)
    {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const char* value = lua_tostring(L, -1);
        std::string result = value ? value : "<nil>";
        lua_pop(L, 1);
        return result;
    }

    std::string mLogFolder;
    std::unique_ptr<TScript> mScript;
    lua_State* L = nullptr;
};
