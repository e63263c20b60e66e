#pragma once
// Surroundings of the score manager's tests: a temporary folder that is the
// current folder (where "hiscoreserver.txt" and "hiscore.xml" are looked
// for), the user data folder (where "hiscore.dat" goes) and the log's
// folder; the settings the manager reads; and helpers to read the log and
// the score file.

#include "core/os/system/oslog.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/services/scores/hiscorefile.h"
#include "core/services/scores/qzhiscores.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hmtest {

constexpr const char* kTestKey = "HollowmereQz";
constexpr const char* kTestGame = "Brass Ledger: Hollowmere";

class TScoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/hm_scores_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        mFolder = std::filesystem::current_path().string();
        std::filesystem::current_path(mRoot);
        const TString root(mRoot.c_str());
        SetDataFolders(root, root, root);
        OpenLog(mRoot.c_str());
        // As the engine does: the OS layer's failure lines go to the log.
        os::SetFailureSink([](const std::string& line) { LogMessage("%s", line.c_str()); });
        SetSetting(TString("encryptionkey"), TString(kTestKey));
        SetSetting(TString("qzgamehandle"), TString(kTestGame));
        SetSetting(TString("version"), TString("1.2"));
    }

    void TearDown() override
    {
        os::SetFailureSink(nullptr);
        OpenLog(nullptr);
        SettingsMap().clear();
        ClearFileMap();
        SetDataFolders(TString(""), TString(""), TString(""));
        std::filesystem::current_path(mFolder);
        std::filesystem::remove_all(mRoot);
    }

    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(mRoot + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& name, const std::string& data) const
    {
        std::ofstream(mRoot + "/" + name, std::ios::binary | std::ios::trunc) << data;
    }
    std::string ReadLog() const { return ReadFile("logfile.txt"); }
    bool LogContains(const std::string& part) const { return ReadLog().find(part) != std::string::npos; }

    // The plain document of "hiscore.dat"; empty when it does not decipher.
    std::string FileDocument() const
    {
        TStringCipher cipher{TString(kTestKey)};
        std::string document;
        DecipherHiscoreFile(cipher, ReadFile("hiscore.dat"), document);
        return document;
    }
    // The guid of the player's first row in the saved file.
    std::string SavedGuidOf(const char* player) const
    {
        const std::string document = FileDocument();
        TXmlNode root;
        root.ParseString(document.c_str());
        for (size_t i = 0; i < root.GetChildCount(); ++i)
            for (size_t r = 0; r < root.GetChild(i)->GetChildCount(); ++r) {
                const TXmlNode* row = root.GetChild(i)->GetChild(r);
                if (row->GetAttribute("name") == TString(player))
                    return row->GetAttribute("guid").CStr();
            }
        return {};
    }

    // A manager for `player` in `mode`.
    static std::unique_ptr<TQzHiscores> MakeScores(const char* player = "Ada", const char* mode = "classic")
    {
        auto scores = std::make_unique<TQzHiscores>(true);
        scores->SetParameter(1, TString(player));
        scores->SetParameter(2, TString(mode));
        return scores;
    }

    std::string mRoot;
    std::string mFolder;
};

} // namespace hmtest
