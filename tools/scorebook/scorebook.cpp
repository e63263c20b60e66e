/*
 * Keeps one score list per game mode, sorted by falling score, along with account passwords and
 * medal totals, and builds every reply as an XML string. SubmitScore inserts into a sorted list
 * and ScoresReply reads its top rows; both tables set up in the constructor read the same list.
 * Each public non-static method takes mMutex first, and CheckAccount relies on its callers already
 * holding it. Caller text passes through Escape before it enters an attribute or element.
 */
#include "tools/scorebook/scorebook.h"

#include <algorithm>

namespace {

// Sent when a name is already registered with another password.
constexpr const char* kBadAccount =
    "<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>";

// Appends a space, the name and the escaped value in double quotes: Attribute(out, "data", "a&b")
// appends data="a&amp;b".
void Attribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += TScoreBook::Escape(value);
    out += '"';
}

} // namespace

// Table keys paired with display names; TablesReply lists them in this order.
TScoreBook::TScoreBook() : mTables{{"alltime", "All Time"}, {"weekly", "This Week"}}
{
}

std::string TScoreBook::Escape(const std::string& text)
{
    std::string out;
    // Each of the five characters becomes its entity and everything else is copied byte for byte,
    // so "<b>" becomes "&lt;b&gt;".
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string TScoreBook::ProtocolError(const std::string& text)
{
    return "<hiscore><protocolError>" + Escape(text) + "</protocolError></hiscore>";
}

std::string TScoreBook::TablesReply()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string out = "<hiscore><tables>";
    for (const auto& [key, name] : mTables) {
        out += "<table";
        Attribute(out, "table", key);
        Attribute(out, "name", name);
        out += "/>";
    }
    return out + "</tables></hiscore>";
}

std::string TScoreBook::ScoresReply(const std::string& gameMode, const std::string& table, int count,
                                    const std::string& account)
{
    // The mode is checked before the lock is taken, since the check reads no shared state.
    if (gameMode.empty())
        return ProtocolError("Missing required parameter: type");
    std::lock_guard<std::mutex> lock(mMutex);
    // A named table is only checked to exist; it does not change which rows are listed.
    if (!table.empty() &&
        std::none_of(mTables.begin(), mTables.end(), [&](const auto& t) { return t.first == table; }))
        return ProtocolError("Unknown table: " + table);
    // operator[] adds an empty list for a mode never seen, which then lists no rows.
    const std::vector<TScoreBookEntry>& entries = mEntries[gameMode];
    std::string out = "<hiscore><scores>";
    bool marked = false;
    int rank = 0;
    int shown = 0;
    // Every entry before the current one has been shown, so entries[shown - 1] is the previous
    // row; scores 90, 90, 80 get ranks 1, 1, 3. A count of zero or less lists nothing.
    for (const TScoreBookEntry& entry : entries) {
        if (shown >= count)
            break;
        // Equal scores share the rank of the first of them.
        if (shown == 0 || entry.mScore != entries[size_t(shown) - 1].mScore)
            rank = shown + 1;
        ++shown;
        out += "<score";
        Attribute(out, "rank", std::to_string(rank));
        Attribute(out, "score", std::to_string(entry.mScore));
        Attribute(out, "name", entry.mName);
        Attribute(out, "data", entry.mGameData);
        Attribute(out, "serverData", entry.mServerData);
        Attribute(out, "ver", entry.mVersion);
        Attribute(out, "guid", entry.mGuid);
        Attribute(out, "anonymous", entry.mAccount.empty() ? "true" : "false");
        // Only the first row owned by `account` is marked; an empty account marks none.
        if (!marked && !account.empty() && entry.mAccount == account) {
            Attribute(out, "account", "true");
            marked = true;
        }
        out += "/>";
    }
    return out + "</scores></hiscore>";
}

bool TScoreBook::CheckAccount(const std::string& name, const std::string& password)
{
    // The caller holds mMutex. The first use of a name registers its password, and later uses must
    // match it exactly.
    auto found = mAccounts.find(name);
    if (found == mAccounts.end()) {
        mAccounts[name] = password;
        return true;
    }
    return found->second == password;
}

std::string TScoreBook::SubmitScore(const TScoreBookSubmission& submission)
{
    if (submission.mGameMode.empty())
        return ProtocolError("Missing required parameter: type");
    if (submission.mGuid.empty())
        return ProtocolError("Missing required parameter: guid");
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty password skips the account check, stores an empty mAccount and adds no medals.
    const bool anonymous = submission.mPassword.empty();
    if (!anonymous && !CheckAccount(submission.mName, submission.mPassword))
        return kBadAccount;
    std::vector<TScoreBookEntry>& entries = mEntries[submission.mGameMode];
    // A score sent again (same guid) replaces the earlier one.
    std::erase_if(entries, [&](const TScoreBookEntry& e) { return e.mGuid == submission.mGuid; });
    // Anonymous entries keep the name for display but leave the account empty.
    TScoreBookEntry entry{submission.mGuid,     submission.mName,       anonymous ? "" : submission.mName,
                          submission.mGameData, submission.mServerData, submission.mVersion,
                          submission.mScore};
    // Inserting before the first strictly lower score keeps the list falling and puts a new score
    // after equal ones: into 100, 90, 90, 80 a new 90 goes to position 3, reply rank 4.
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const TScoreBookEntry& e) { return e.mScore < submission.mScore; });
    const int position = int(at - entries.begin());
    entries.insert(at, std::move(entry));
    if (!anonymous && submission.mMedalCount > 0)
        mMedals[submission.mName] += submission.mMedalCount;
    // Positions count from 0, so index 99 still gets rank 100; from index 100 on, the reply
    // carries no score.
    if (position >= kQualifyingRows)
        return "<hiscore></hiscore>";
    // The reply rank is position + 1, not the shared rank ScoresReply gives to equal scores.
    return "<hiscore><score rank=\"" + std::to_string(position + 1) + "\"/></hiscore>";
}

std::string TScoreBook::SubmitMedals(const std::string& name, const std::string& password, int medalCount)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Refuses an empty name or password; a name never seen before is registered here with this
    // password.
    if (name.empty() || password.empty() || !CheckAccount(name, password))
        return kBadAccount;
    mMedals[name] += medalCount;
    return "<hiscore><medals count=\"" + std::to_string(medalCount) + "\"/></hiscore>";
}

int TScoreBook::GetEntryCount(const std::string& gameMode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // find, unlike operator[], adds no list for an unknown mode.
    auto found = mEntries.find(gameMode);
    return found == mEntries.end() ? 0 : int(found->second.size());
}

int TScoreBook::GetMedalCount(const std::string& account)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mMedals.find(account);
    return found == mMedals.end() ? 0 : found->second;
}
