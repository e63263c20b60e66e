/*
 * Converts the local score data to and from its saved bytes. BuildHiscoreDocument writes
 * credentials, tables and medals as top-level elements after the XML declaration.
 * ReadHiscoreDocument reads them back in three passes over the same top-level nodes.
 * EncipherHiscoreFile enciphers the text together with its terminating NUL and appends an
 * enciphered checksum of the enciphered body. DecipherHiscoreFile checks that checksum before
 * deciphering the body. A save runs build then encipher; a load runs decipher, then read into
 * emptied data.
 */
#include "core/services/scores/hiscorefile.h"

#include "core/platform/log.h"
#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"

#include <cstring>
#include <string>
#include <vector>

// Worked example: bytes 01 02 03 04 05 fill lanes 0 to 3 with 01, 02, 03 and 04; the fifth byte
// goes back to lane 0, where 01 XOR 05 is 04. The result is 0x04030204.
int32_t HiscoreChecksum(int length, const unsigned char* data)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value ^= uint32_t(data[i]) << (8 * (i % 4));
    // The cast keeps every bit; only the type becomes signed.
    return int32_t(value);
}

TString BuildHiscoreDocument(const HiscoreLocalData& data)
{
    // Gathered in one growing buffer: a string appended element by element
    // is copied whole at every append.
    std::string text(kXmlDeclaration);
    // Map order gives a stable element order, and the same data always gives the same text.
    for (const auto& [player, account] : data.mCredentials) {
        TXmlNode user("user");
        user.SetAttribute("player", account.mPlayer.CStr());
        user.SetAttribute("name", account.mAccountName.CStr());
        user.SetAttribute("pass", account.mPassword.CStr());
        text += user.ToString().CStr();
    }
    for (const auto& [mode, table] : data.mTables) {
        TXmlNode score("score");
        score.SetAttribute("name", mode.CStr());
        for (const HiscoreRow& row : table.mRows) {
            TXmlNode* node = score.AddChild("row");
            node->SetAttributeInt("rank", row.mRank);
            node->SetAttributeInt("score", row.mScore);
            node->SetAttributeInt("submit", row.mSubmitted ? 1 : 0);
            // Rank, score and submit are always written; these text attributes only when
            // non-empty.
            const std::pair<const char*, const TString*> optional[] = {
                {"guid", &row.mGuid},         {"name", &row.mName},
                {"gameData", &row.mGameData}, {"serverData", &row.mServerData},
                {"version", &row.mVersion},
            };
            for (const auto& [name, value] : optional)
                if (value->Length() > 0)
                    node->SetAttribute(name, value->CStr());
        }
        text += score.ToString().CStr();
    }
    for (const auto& [player, list] : data.mMedals) {
        TXmlNode medals("medals");
        medals.SetAttribute("user", player.CStr());
        for (const HiscoreMedal& medal : list) {
            TXmlNode* node = medals.AddChild("medal");
            node->SetAttribute("medalname", medal.mName.CStr());
            node->SetAttribute("type", medal.mPer.CStr());
            node->SetAttribute("mode", medal.mGameMode.CStr());
            node->SetAttribute("gameData", medal.mGameData.CStr());
            // Written as 1 or 0; the reader takes any value above 0 as submitted.
            node->SetAttributeInt("submit", medal.mSubmitted ? 1 : 0);
        }
        text += medals.ToString().CStr();
    }
    // The length is passed explicitly rather than taken from a terminator.
    return TString(text.data(), int(text.size()));
}

void ReadHiscoreDocument(const char* text, HiscoreLocalData& data)
{
    TXmlNode root;
    root.ParseString(text);
    // Each element kind is read in its own pass, so the file's element order does not matter.
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        const TXmlNode* node = root.GetChild(i);
        if (node->GetName() == TString("user")) {
            const TString player = node->GetAttribute("player");
            // A player listed twice keeps the later entry.
            data.mCredentials[player] = {player, node->GetAttribute("name"), node->GetAttribute("pass")};
        }
    }
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        const TXmlNode* node = root.GetChild(i);
        // A score element without any row is skipped, so empty tables are not restored.
        if (!(node->GetName() == TString("score")) || !node->FindChild("row"))
            continue;
        HiscoreTable table;
        table.mName = node->GetAttribute("name");
        for (size_t r = 0; r < node->GetChildCount(); ++r) {
            const TXmlNode* child = node->GetChild(r);
            if (!(child->GetName() == TString("row")))
                continue;
            HiscoreRow row;
            row.mRank = child->GetAttribute("rank").ToInt();
            row.mScore = child->GetAttribute("score").ToInt();
            row.mSubmitted = child->GetAttribute("submit").ToInt() >= 1;
            row.mGuid = child->GetAttribute("guid");
            row.mName = child->GetAttribute("name");
            row.mGameData = child->GetAttribute("gameData");
            row.mServerData = child->GetAttribute("serverData");
            row.mVersion = child->GetAttribute("version");
            // Anonymity is not stored in the file; loaded rows are always marked anonymous.
            row.mAnonymous = true;
            table.mRows.push_back(std::move(row));
        }
        // A damaged file must not give a table beyond the local limit.
        if (int(table.mRows.size()) > kMaxLocalRows)
            table.mRows.resize(kMaxLocalRows);
        const TString name = table.mName;
        // A repeated table name replaces the earlier table.
        data.mTables[name] = std::move(table);
    }
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        const TXmlNode* node = root.GetChild(i);
        const TString player = node->GetAttribute("user");
        // Medal lists with an empty player attribute are dropped.
        if (!(node->GetName() == TString("medals")) || player.Length() == 0)
            continue;
        std::vector<HiscoreMedal> list;
        for (size_t m = 0; m < node->GetChildCount(); ++m) {
            const TXmlNode* child = node->GetChild(m);
            if (!(child->GetName() == TString("medal")))
                continue;
            list.push_back({child->GetAttribute("medalname"), child->GetAttribute("type"),
                            child->GetAttribute("mode"), child->GetAttribute("gameData"),
                            child->GetAttribute("submit").ToInt() > 0});
        }
        // A player listed twice keeps the later list.
        data.mMedals[player] = std::move(list);
    }
}

std::string EncipherHiscoreFile(TStringCipher& cipher, const TString& document)
{
    // One more than the text, so the terminating NUL is enciphered too and the deciphered text
    // carries its own end.
    const int length = document.Length() + 1;
    // A first call with no buffer gives the size needed; the second call writes the bytes and must
    // return 0.
    const int bodySize = cipher.Encrypt(document.CStr(), length, nullptr, 0, false);
    if (bodySize <= 0)
        return {};
    std::string file(size_t(bodySize), '\0');
    if (cipher.Encrypt(document.CStr(), length, file.data(), bodySize, false) != 0)
        return {};
    // The checksum covers the enciphered bytes, so damage is found before anything is deciphered.
    const int32_t sum = HiscoreChecksum(bodySize, reinterpret_cast<const unsigned char*>(file.data()));
    // Least significant byte first, whatever the host's byte order.
    const unsigned char bytes[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
    // The trailer always takes 8 bytes in the file, the size the reader splits off.
    char trailer[8];
    if (cipher.Encrypt(bytes, 4, trailer, sizeof trailer, false) != 0)
        return {};
    file.append(trailer, sizeof trailer);
    return file;
}

bool DecipherHiscoreFile(TStringCipher& cipher, const std::string& file, std::string& document)
{
    document.clear();
    // At least one body byte must precede the 8-byte trailer.
    if (file.size() <= 8)
        return false;
    const int bodySize = int(file.size() - 8);
    const auto* body = reinterpret_cast<const unsigned char*>(file.data());
    const int32_t sum = HiscoreChecksum(bodySize, body);
    // Zeroed first: a damaged trailer may decipher to fewer than 4 bytes.
    unsigned char trailer[8] = {};
    const int trailerSize = cipher.Decrypt(body + bodySize, 8, nullptr, 0, false);
    // The trailer must decipher to between 4 and 8 bytes; a failed decipher counts as a mismatch.
    bool match = trailerSize >= 4 && trailerSize <= 8 &&
                 cipher.Decrypt(body + bodySize, 8, trailer, sizeof trailer, false) == 0;
    const int32_t stored = int32_t(uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 |
                                   uint32_t(trailer[2]) << 16 | uint32_t(trailer[3]) << 24);
    match = match && stored == sum;
    if (!match) {
        LogMessage("HiScores: Checksum did not match! Ignoring saved score data.\n");
        return false;
    }
    // The body is deciphered only after its checksum has matched.
    const int plainSize = cipher.Decrypt(body, bodySize, nullptr, 0, false);
    if (plainSize <= 0)
        return false;
    // One byte more than the text needs, zeroed: the deciphered bytes need
    // not hold their own terminator.
    std::vector<char> plain(size_t(plainSize) + 1, '\0');
    if (cipher.Decrypt(body, bodySize, plain.data(), plainSize, false) != 0)
        return false;
    // Copies up to the first NUL, which is the enciphered terminator or the extra zeroed byte.
    document.assign(plain.data());
    return true;
}
