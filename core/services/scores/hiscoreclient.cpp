// The score manager's side of the score server: requests, submissions and
// the poll that handles the one reply in flight.

#include "core/services/scores/qzhiscores.h"

#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/services/http/simplehttp.h"
#include "core/services/scores/hiscoredata.h"
#include "core/services/scores/hiscoreprotocol.h"
#include "core/services/scores/hiscorestub.h"

#include <cstring>

namespace {

// Shown by CopyError and Poll when neither the reply's message nor the configured default error
// has any text.
constexpr const char* kUnableToConnect = "Unable to connect to server. Please try again later.";

// Used to recognise particular server error keys anywhere in the raw reply text.
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Null both when the player has no entry and when the entry is an empty list, so callers test one
// pointer for "anything to send".
const std::vector<HiscoreMedal>* MedalsOf(const HiscoreData& d, const TString& player)
{
    auto found = d.mLocal.mMedals.find(player);
    return found == d.mLocal.mMedals.end() || found->second.empty() ? nullptr : &found->second;
}

// The reply's messages reach the log and the player's message.
bool ApplyReplyMessages(const THiscoreReply& reply, TString& message)
{
    // Cleared first, so a reply without a message leaves no text from an earlier request.
    message = TString("");
    // Without a whole hiscore element the reply counts as refused, whatever else it holds.
    if (!reply.mHasHiscore) {
        LogMessage("HiScore XML parsing error!\n");
        return false;
    }
    if (reply.mHasMessage) {
        message = reply.mMessage;
        LogMessage("HiScore User Message: %s\n", reply.mMessage.CStr());
    }
    if (reply.mHasProtocolError) {
        LogMessage("HiScore Protocol Error: %s\n", reply.mProtocolError.CStr());
        // The protocol error replaces the player's message only when the hiscoreverbose setting is
        // exactly "1" and the error is non-empty; otherwise it is only logged.
        if (GetConfig(TString("hiscoreverbose"), TString("")) == TString("1") &&
            reply.mProtocolError.Length() > 0)
            message = reply.mProtocolError;
    }
    // The messages above never change the outcome; acceptance is decided by the reply alone.
    return reply.IsAccepted();
}

} // namespace

// Every request starts here: the address, language and protocol version come before the action
// parameters that the callers add.
void TQzHiscores::OpenRequest()
{
    HiscoreData& d = *mData;
    d.mHttp->Open(d.mServerAddress.CStr(), true, nullptr);
    d.mHttp->AddParam("lang", d.mLanguage.CStr());
    d.mHttp->AddParam("ver", kHiscoreProtocolVersion);
}

// With a stub present nothing goes over HTTP. In both cases the kind is recorded, because Poll
// reads the reply according to the kind of the last request sent.
void TQzHiscores::SendRequest(int kind)
{
    if (!mData->mStub) {
        // A fresh one: a released request may still write into the last.
        mData->mReplySink = std::make_shared<THiscoreReplySink>();
        mData->mHttp->Send(1, mData->mReplySink);
    }
    mData->mRequestKind = kind;
}

// The reply fills mTableList, which RequestScores needs in order to name a table.
void TQzHiscores::RequestCategories()
{
    HiscoreData& d = *mData;
    OpenRequest();
    d.mHttp->AddParam("action", "tables");
    d.mHttp->AddParam("game", d.mGameHandle.CStr());
    // The stub is given the same request and answers it in place of the server; Poll reads its
    // status and contents.
    if (d.mStub)
        d.mStub->RequestCategoryInformation(d.mGameHandle);
    SendRequest(kHiscoreTableList);
}

void TQzHiscores::RequestScores(int tableIndex)
{
    HiscoreData& d = *mData;
    OpenRequest();
    d.mHttp->AddParam("action", "get");
    d.mHttp->AddParam("game", d.mGameHandle.CStr());
    d.mHttp->AddParam("type", d.mGameMode.CStr());
    const char* table = nullptr;
    // A negative or out-of-range index sends no table parameter and passes a null table to the
    // stub. That includes -1, and any index before the table list has arrived.
    if (tableIndex >= 0 && tableIndex < int(d.mTableList.size())) {
        table = d.mTableList[size_t(tableIndex)].mKey.CStr();
        d.mHttp->AddParam("table", table);
    }
    // Asks for as many rows as a local table may hold, 500.
    d.mHttp->AddIntParam("numScores", kMaxLocalRows);
    const char* account = nullptr;
    // Only a remembered account name is sent; an empty one gives the stub a null account.
    if (d.mAccountName.Length() > 0) {
        account = d.mAccountName.CStr();
        d.mHttp->AddParam("username", account);
    }
    if (d.mStub)
        d.mStub->RequestScores(d.mGameHandle, d.mGameMode, table, account);
    SendRequest(kHiscoreScores);
}

// mode is a bit set. Bit 1 submits the score, with medals too when bit 2 is set; bit 2 alone
// submits only the medals; 0 submits nothing. For example, 3 sends score and medals, 2 sends
// medals only.
bool TQzHiscores::Submit(TString name, TString password, bool remember, int mode)
{
    if (!IsValidUserName(name)) {
        LogMessage("ERROR -------- ERROR -------- Invalid User name %s", name.CStr());
        return false;
    }
    if (mode & 1)
        return SubmitScore(name.CStr(), password.CStr(), remember, (mode & 2) != 0);
    if (mode & 2)
        return SubmitPendingMedals(name.CStr(), password.CStr(), remember);
    return false;
}

// Sends every medal of the current player, with game modes for per-mode medals, and records them
// as pending so that a success marks exactly these.
bool TQzHiscores::SubmitPendingMedals(const char* name, const char* password, bool remember)
{
    HiscoreData& d = *mData;
    const std::vector<HiscoreMedal>* medals = MedalsOf(d, d.mPlayer);
    if (!medals)
        return false;
    const TString list = ::BuildMedalList(*medals, true);
    // Recorded before sending because SubmitMedals keeps no medal state of its own. It is undone
    // below on failure, so a later reply cannot mark these medals.
    d.mPendingMedals = *medals;
    d.mMedalsPending = true;
    if (SubmitMedals(list.CStr(), name, password, remember))
        return true;
    d.mMedalsPending = false;
    d.mPendingMedals.clear();
    return false;
}

bool TQzHiscores::SubmitScore(const char* name, const char* password, bool remember, bool withMedals)
{
    HiscoreData& d = *mData;
    // Pending medals from an earlier submission are dropped before this one records its own.
    d.mMedalsPending = false;
    d.mPendingMedals.clear();
    // Player and mode are copied by value, so AcceptSubmission finds the row by key even if either
    // changes before the reply.
    d.mSubmitPlayer = d.mPlayer;
    d.mSubmitMode = d.mGameMode;
    auto table = d.mLocal.mTables.find(d.mGameMode);
    d.mSubmitHasTable = table != d.mLocal.mTables.end();
    const HiscoreRow* row = nullptr;
    if (d.mSubmitHasTable) {
        // The first row with the player's name is taken; rows are in descending score order, so
        // this is that player's best local score.
        for (const HiscoreRow& r : table->second.mRows) {
            if (r.mName == d.mPlayer) {
                row = &r;
                break;
            }
        }
    }
    const std::vector<HiscoreMedal>* medals = MedalsOf(d, d.mPlayer);
    if (!row) {
        // With no row, the call goes on as a medals-only submission, and only when medals were
        // asked for and some exist.
        if (!withMedals || !medals)
            return false;
        return SubmitPendingMedals(name, password, remember);
    }

    // A null or empty password makes the submission anonymous: no account name is kept and medals
    // are not attached.
    const bool anonymous = !password || !*password;
    d.mAccountName = anonymous ? TString("") : TString(name ? name : "");
    THiscoreScoreSubmission submission;
    // A pointer into the local table; the table must stay unchanged until the document and the
    // stub call below have read the row.
    submission.mRow = row;
    submission.mName = name;
    submission.mPassword = password;
    submission.mGameMode = d.mGameMode;
    submission.mGameHandle = d.mGameHandle;
    if (withMedals && !anonymous && medals) {
        submission.mMedalList = ::BuildMedalList(*medals, false);
        d.mPendingMedals = *medals;
        d.mMedalsPending = true;
    }
    const TString document = BuildScoreDocument(submission);

    OpenRequest();
    d.mHttp->AddParam("game", d.mGameHandle.CStr());
    d.mHttp->AddParam("action", "submit");
    // The whole score document travels enciphered as a single parameter value.
    d.mHttp->AddParam("score", EncipherDocument(*d.mCipher, document).CStr());
    if (d.mStub)
        d.mStub->SubmitScore(d.mGameHandle, d.mGameMode, name, password, row->mGuid, row->mVersion,
                             row->mGameData, row->mScore, d.mKeyText,
                             BuildScoreContent(row->mServerData, submission.mMedalList));
    SendRequest(kHiscoreSubmission);
    // Credentials are stored or forgotten when the request is sent, not when it is answered; Poll
    // erases them again if the server rejects them.
    UpdateCredentials(name, password, remember);
    return true;
}

bool TQzHiscores::SubmitMedals(const char* medalList, const char* name, const char* password, bool remember)
{
    HiscoreData& d = *mData;
    if (!IsValidUserName(TString(name))) {
        LogMessage("ERROR -------- ERROR -------- Invalid User name %s", name);
        return false;
    }
    // Refuses only null pointers; an empty password passes this check.
    if (!password || !name || !medalList)
        return false;
    // Records the player so that AcceptSubmission marks this player's medals when the reply
    // arrives.
    d.mSubmitPlayer = d.mPlayer;
    d.mAccountName = TString(name);
    const TString document = BuildMedalsDocument(name, password, d.mGameHandle, TString(medalList));

    OpenRequest();
    d.mHttp->AddParam("game", d.mGameHandle.CStr());
    d.mHttp->AddParam("action", "medals");
    d.mHttp->AddParam("medals", EncipherDocument(*d.mCipher, document).CStr());
    if (d.mStub)
        d.mStub->SubmitMedals(d.mGameHandle, d.mGameMode, name, password, TString(medalList), d.mKeyText);
    SendRequest(kHiscoreSubmission);
    UpdateCredentials(name, password, remember);
    return true;
}

// Keyed by the current player, not the account. Remembering stores name and password, with null
// stored as empty; otherwise any stored entry is erased.
void TQzHiscores::UpdateCredentials(const char* name, const char* password, bool remember)
{
    HiscoreData& d = *mData;
    if (!remember) {
        d.mLocal.mCredentials.erase(d.mPlayer);
        return;
    }
    d.mLocal.mCredentials[d.mPlayer] = {d.mPlayer, TString(name ? name : ""),
                                        TString(password ? password : "")};
}

// Parses a raw reply and applies its messages, returning whether the server accepted it; request
// kind and tables are left alone.
bool TQzHiscores::ParseReply(const void* data, size_t size)
{
    THiscoreReply reply;
    ParseHiscoreReply(data, size, reply);
    return ApplyReplyMessages(reply, mData->mMessage);
}

// Takes the first non-empty of the reply's message, the default error and the fixed text, and
// copies it cut to size.
void TQzHiscores::CopyError(char* errorText, int size) const
{
    const HiscoreData& d = *mData;
    if (d.mMessage.Length() > 0)
        CopyHiscoreText(d.mMessage.CStr(), errorText, size);
    else if (d.mDefaultError.Length() > 0)
        CopyHiscoreText(d.mDefaultError.CStr(), errorText, size);
    else
        CopyHiscoreText(kUnableToConnect, errorText, size);
}

// When the reply has no medals, the submitted row is marked and saved. Then any pending medals are
// marked and saved.
void TQzHiscores::AcceptSubmission(bool hasMedals, bool hasScore, bool* qualified)
{
    HiscoreData& d = *mData;
    // When the reply reports medals, no row is marked and qualified is set false.
    if (!hasMedals) {
        if (d.mSubmitHasTable) {
            auto table = d.mLocal.mTables.find(d.mSubmitMode);
            if (table != d.mLocal.mTables.end())
                for (HiscoreRow& row : table->second.mRows)
                    if (row.mName == d.mSubmitPlayer)
                        row.mSubmitted = true;
        }
        Save();
        // qualified reports whether the reply contained a score element.
        if (qualified)
            *qualified = hasScore;
    } else if (qualified) {
        *qualified = false;
    }
    if (d.mMedalsPending) {
        // Only the medals that were sent, and only while their player exists.
        auto list = d.mLocal.mMedals.find(d.mSubmitPlayer);
        if (list != d.mLocal.mMedals.end()) {
            // A medal is marked only when name, per and game mode all match a sent one, so medals
            // earned after sending stay unsubmitted.
            for (HiscoreMedal& medal : list->second)
                for (const HiscoreMedal& sent : d.mPendingMedals)
                    if (medal.mName == sent.mName && medal.mPer == sent.mPer &&
                        medal.mGameMode == sent.mGameMode)
                        medal.mSubmitted = true;
        }
        d.mMedalsPending = false;
        d.mPendingMedals.clear();
        Save();
    }
}

// Returns 1 while the reply is pending, 2 on failure with errorText filled, and 0 otherwise.
int TQzHiscores::Poll(char* errorText, int size, bool* qualified)
{
    HiscoreData& d = *mData;
    // The stub's status takes precedence. With neither stub nor HTTP the status is 2, which is
    // handled as a failed transfer.
    const int status = d.mStub ? d.mStub->GetStatus() : d.mHttp ? d.mHttp->GetStatus() : 2;
    if (status == 0)
        return 1;
    // Any status other than 0 and 1 fails with the default error or the fixed text. The reply's
    // message is never used here, since no reply was read.
    if (status != 1) {
        CopyHiscoreText(d.mDefaultError.Length() > 0 ? d.mDefaultError.CStr() : kUnableToConnect, errorText,
                        size);
        return 2;
    }
    // Replies over HTTP were read on the transfer's worker; the stub's are
    // read here.
    THiscoreReply stubReply;
    // Points at an empty reply unless one is read, so a missing sink is handled like an unreadable
    // reply.
    const THiscoreReply* read = &stubReply;
    if (d.mStub) {
        const char* text = d.mStub->GetContents();
        // Null contents parse as an empty reply, which then counts as unreadable.
        ParseHiscoreReply(text, text ? std::strlen(text) : 0, stubReply);
    } else if (d.mReplySink) {
        read = &d.mReplySink->GetReply();
    }
    const THiscoreReply& reply = *read;
    d.mReply = reply.mText;
    const bool accepted = ApplyReplyMessages(reply, d.mMessage);

    switch (d.mRequestKind) {
    case kHiscoreSubmission:
        if (accepted) {
            AcceptSubmission(reply.mHasMedals, reply.mHasScore, qualified);
            return 0;
        }
        CopyError(errorText, size);
        // Rejected credentials are forgotten for the submitting player, so they are not offered
        // again.
        if (Contains(reply.mText, "hiscore.error.invalidUsernameOrPassword"))
            d.mLocal.mCredentials.erase(d.mSubmitPlayer);
        return 2;
    case kHiscoreScores:
        // Cleared before checking, so a failed request leaves no rows or own row from the previous
        // reply.
        d.mGlobalTable = HiscoreTable();
        d.mOwnRow = -1;
        if (accepted && reply.mHasScores) {
            d.mGlobalTable.mRows = reply.mScores;
            // Index in the rows of the first entry flagged as the account's own, or -1.
            d.mOwnRow = reply.mOwnRow;
            return 0;
        }
        if (accepted)
            LogMessage("HiScores parsed incorrectly\n");
        // A known error text in the raw reply gets a specific message; otherwise, with no table
        // list yet, the missing categories are named as the cause.
        if (Contains(reply.mText, "Missing required parameter: type"))
            d.mMessage = TString("Score request failed because game mode is not valid");
        else if (d.mTableList.empty())
            d.mMessage =
                TString("Score request failed because no category information has been received yet");
        CopyError(errorText, size);
        return 2;
    case kHiscoreTableList:
        // Cleared first, so after a failure RequestScores finds no table list and sends no table.
        d.mTableList.clear();
        if (accepted && reply.mHasTables) {
            d.mTableList = reply.mTables;
            return 0;
        }
        CopyError(errorText, size);
        return 2;
    // An unknown kind counts as handled without reading anything.
    default:
        return 0;
    }
}
