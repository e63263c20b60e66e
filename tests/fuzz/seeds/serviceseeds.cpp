// Seeds of the score service's readers, the player profile's stored values
// and the harness's scripts, written by their own writers (the score file's,
// the local score server's replies) or taken from the repository.
#include "tests/fuzz/seeds/seedwriter.h"
#include "tests/fuzz/services/scorefuzz.h"

#include "core/platform/stringcipher.h"
#include "core/platform/zxml.h"
#include "core/services/scores/hiscorefile.h"
#include "tools/scorebook/scorebook.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace hmfuzz {
namespace {

HiscoreLocalData SampleScores()
{
    // Sample data built to test escaping and edge cases: credentials with & and a quote, a table
    // with a repeated player, a table with no rows, and medals both with and without game data.
    HiscoreLocalData data;
    data.mCredentials[TString("Ada")] = {TString("Ada"), TString("ada&co"), TString("s\"cret")};
    HiscoreTable& table = data.mTables[TString("marrowdale_gamemode1")];
    table.mName = TString("marrowdale_gamemode1");
    const char* names[] = {"Ada", "Bob", "Zo\xc3\xab", "Ada"};
    int score = 900;
    for (const char* name : names) {
        HiscoreRow row;
        row.mScore = score;
        // The score drops before mSubmitted is set, so rows 900, 800, 700 and 600 are checked
        // against 800, 700, 600 and 500. Only the first and third rows (900 and 700) are marked
        // submitted.
        score -= 100;
        row.mName = TString(name);
        row.mGameData = TString("12345");
        row.mServerData = TString("<srv a=\"1\"/>");
        row.mVersion = TString("1.2");
        row.mSubmitted = score % 200 == 0;
        row.mGuid = TString("0123456789abcdef0123456789abcdef");
        table.mRows.push_back(row);
    }
    data.mTables[TString("empty")].mName = TString("empty");
    data.mMedals[TString("Ada")] = {{TString("marrowdale_medal1"), TString("game"), TString("marrowdale_gamemode1"),
                                     TString("12345"), true},
                                    {TString("marrowdale_medal2"), TString("type"), TString("marrowdale_gamemode1"),
                                     TString(""), false}};
    return data;
}

void AddWithZxml(TSeeds& seeds, const std::string& name, const std::string& reply)
{
    // Each reply is added both plain and as zxml.
    seeds.Add(name, reply);
    seeds.Add(name + ".zxml", MakeZxml(reply));
}

} // namespace

void WriteHiscoreFileSeeds(TSeeds& seeds)
{
    TStringCipher cipher{TString(kFuzzScoreKey)};
    const std::pair<const char*, HiscoreLocalData> sets[] = {{"empty", HiscoreLocalData()},
                                                             {"players", SampleScores()}};
    for (const auto& [name, data] : sets) {
        const TString document = BuildHiscoreDocument(data);
        // Each set is written two ways. The .dat form is enciphered as the score file is stored.
        // The .xml form is the plain document behind the kPlainScoreDocument marker byte; the
        // hiscore target takes that form directly, up to its first NUL.
        const std::string file = EncipherHiscoreFile(cipher, document);
        seeds.Add(std::string(name) + ".dat", TBytes(file.begin(), file.end()));
        seeds.Add(std::string(name) + ".xml", std::string(1, kPlainScoreDocument) + document.CStr());
    }
}

void WriteHiscoreReplySeeds(TSeeds& seeds)
{
    TScoreBook book;
    TScoreBookSubmission submission;
    submission.mGameMode = "marrowdale_gamemode1";
    submission.mName = "Ada & Co";
    submission.mPassword = "secret";
    submission.mGuid = "0123456789abcdef0123456789abcdef";
    submission.mGameData = "12345";
    submission.mServerData = "<srv/>";
    submission.mVersion = "1.2";
    submission.mScore = 4200;
    submission.mMedalCount = 1;
    // Only the first submission's reply is kept. The second adds Bob with no password, so later
    // replies from the same book list two players.
    AddWithZxml(seeds, "submit", book.SubmitScore(submission));
    submission.mName = "Bob";
    submission.mPassword = "";
    submission.mScore = 100;
    book.SubmitScore(submission);
    AddWithZxml(seeds, "medals", book.SubmitMedals("Ada & Co", "secret", 2));
    // The wrong password gives the refusal reply.
    AddWithZxml(seeds, "refused", book.SubmitMedals("Ada & Co", "wrong", 1));
    AddWithZxml(seeds, "tables", book.TablesReply());
    AddWithZxml(seeds, "scores", book.ScoresReply("marrowdale_gamemode1", "alltime", 500, "Ada & Co"));
    // Empty mode, period and player give the reply for a table the book does not have.
    AddWithZxml(seeds, "noscores", book.ScoresReply("", "", 500, ""));
    AddWithZxml(seeds, "protocolerror", TScoreBook::ProtocolError("Missing required parameter: type"));
}

void WriteProfileSeeds(TSeeds& seeds)
{
    // Records as the profile and the progress record store them: a user
    // byte (0 global, 1 the first user, ...), the key, a NUL, the value, a NUL.
    struct TValue {
        int user;
        const char* key;
        const char* value;
    };
    const std::pair<const char*, std::vector<TValue>> sets[] = {
        {"none", {}},
        {"one", {{-1, "curuser", "0"}, {0, "name", "Ada"}, {0, "soundlevel", "750"}, {0, "musiclevel", "500"},
                 {0, "soundoff", "0"}, {0, "Hints", "3"}, {0, "timedMode", "1"}, {0, "Level", "level/level.lua"},
                 {0, "solved0", "study"}, {0, "solved1", "garden"}, {0, "KeyItem0", "key"},
                 {0, "KeyTexture0", "find/key.png"},
                 {0, "BoardDue0", "find/off_boards1/off_boards1.lua"}}},
        {"two", {{-1, "curuser", "1"}, {-1, "fullscreen", "0"}, {0, "name", "Ada"}, {1, "name", "Zo\xc3\xab"},
                 {1, "soundoff", "1"}, {1, "solved0", "cellar"}, {1, "solved2", "pub"}}},
    };
    for (const auto& [name, values] : sets) {
        std::string input;
        for (const TValue& value : values) {
            // The user byte is user + 1, so global values (-1) are stored as 0 and user 1 as 2.
            input += char(value.user + 1);
            input += value.key;
            input += '\0';
            input += value.value;
            input += '\0';
        }
        // The "none" set has no values, so its seed is an empty file.
        seeds.Add(name, input);
    }
}

void WriteHarnessSeeds(TSeeds& seeds)
{
    // Every .harness file in the data folder becomes a seed under its own file name, read through
    // Repository. Files are taken in directory order.
    const std::filesystem::path folder = seeds.GetRepository() / "tests/tools/harness/data";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".harness")
            seeds.Add(entry.path().filename().string(),
                      seeds.Repository("tests/tools/harness/data/" + entry.path().filename().string()));
}

} // namespace hmfuzz
