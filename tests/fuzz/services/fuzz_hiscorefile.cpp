// The score file "user:hiscore.dat" as stored (deciphered and checked), or
// its deciphered document directly: read into the local data, every table
// ranked and extended as the score manager does, and written back.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/services/scorefuzz.h"

#include "core/platform/stringcipher.h"
#include "core/services/scores/hiscorefile.h"
#include "core/services/scores/hiscoretable.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static TStringCipher cipher{TString(hmfuzz::kFuzzScoreKey)};
    std::string document;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size > 0 && bytes[0] == hmfuzz::kPlainScoreDocument) {
        // The reader takes the text up to its NUL, as a deciphered file gives it.
        document.assign(bytes + 1, size - 1);
        document = document.c_str();
    } else if (!DecipherHiscoreFile(cipher, std::string(bytes, size), document)) {
        return 0;
    }
    HiscoreLocalData local;
    ReadHiscoreDocument(document.c_str(), local);
    for (auto& [mode, table] : local.mTables) {
        HiscoreRow row;
        row.mScore = table.mRows.empty() ? 0 : table.mRows.front().mScore;
        row.mName = table.mRows.empty() ? TString("") : table.mRows.back().mName;
        InsertRow(table, row, true);
        RankRows(table.mRows);
        if (!table.mRows.empty())
            RemovePlayerRows(table, table.mRows.front().mName);
    }
    const std::string file = EncipherHiscoreFile(cipher, BuildHiscoreDocument(local));
    std::string again;
    DecipherHiscoreFile(cipher, file, again);
    return 0;
}
