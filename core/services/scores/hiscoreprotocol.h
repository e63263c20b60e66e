#pragma once
// The score server's wire format as this side writes and reads it: the
// medal list text, the score and medals documents (sent enciphered in form
// fields), and the reply document with its "hiscore" element.
//
// Every value spliced into a document is escaped as XML, so names and data
// holding quotes, "<" or "</score>" reach the server as they were.

#include "core/os/net/httptransfer.h"
#include "core/services/scores/hiscoredata.h"

#include <cstddef>
#include <string>
#include <vector>

class TStringCipher;

// The protocol version this client speaks, sent as "ver".
constexpr const char* kHiscoreProtocolVersion = "1.0";

// Largest reply read, counted after a compressed one is inflated: room for
// the kMaxLocalRows rows a scores reply may hold with long texts, and small
// enough that reading it never takes long.
constexpr size_t kHiscoreMaxReplyBytes = 512u << 10;

// Per text of a medal: "type" (once per game mode) or "game".
const char* MedalPerText(bool perMode);

// For each medal, without separators: <medal name="…" per="…"/>, with
// type="<game mode>" before "/>" when `withModes` and the per text is "type".
TString BuildMedalList(const std::vector<HiscoreMedal>& medals, bool withModes);

// Inputs of a score document.
struct THiscoreScoreSubmission {
    const HiscoreRow* mRow = nullptr;
    // Null: no "name" attribute.
    const char* mName = nullptr;
    // Null or empty: anonymous, no "password" attribute.
    const char* mPassword = nullptr;
    TString mGameMode;
    TString mGameHandle;
    // Medal list text without game modes; empty when no medals go along.
    TString mMedalList;
};

// The declaration and one "score" element, the row's server data and the
// medal list as its content.
TString BuildScoreDocument(const THiscoreScoreSubmission& submission);
// The declaration and one "medals" element holding the medal list.
TString BuildMedalsDocument(const char* name, const char* password, const TString& gameHandle,
                            const TString& medalList);
// The text the stub library receives in place of the score document's
// content: the escaped server data, then the medal list.
TString BuildScoreContent(const TString& serverData, const TString& medalList);

// The document without its NUL, enciphered, as base64; "" on failure.
TString EncipherDocument(TStringCipher& cipher, const TString& document);

// A reply document, read from plain or "ZXML" bytes.
struct THiscoreReply {
    // The document text (inflated when it came compressed), for the checks
    // on known error texts.
    std::string mText;
    bool mHasHiscore = false;
    bool mHasMessage = false;
    TString mMessage;
    bool mHasProtocolError = false;
    TString mProtocolError;
    bool mHasTables = false;
    std::vector<HiscoreTableName> mTables;
    bool mHasScores = false;
    std::vector<HiscoreRow> mScores;
    // Index among the rows of the first one marked "account"="true"; -1 when none.
    int mOwnRow = -1;
    bool mHasMedals = false;
    bool mHasScore = false;

    // "hiscore" present without "message" or "protocolError".
    bool IsAccepted() const { return mHasHiscore && !mHasMessage && !mHasProtocolError; }
};

// Reads `size` bytes. Never reads outside them: compressed replies are
// checked against their stated lengths before anything is inflated. Only a
// whole document counts: without a closed "hiscore" element (a reply cut
// short, or one longer than kHiscoreMaxReplyBytes) the reply has no
// "hiscore". Keeps at most kMaxLocalRows rows and as many tables.
void ParseHiscoreReply(const void* data, size_t size, THiscoreReply& reply);

// Receives a server reply on the HTTP worker thread and reads it there once
// the body is whole, so that the poll on the main thread finds it read. A
// body longer than kHiscoreMaxReplyBytes fails the request as it arrives.
// The reply is complete once the request's status is complete.
class THiscoreReplySink : public os::THttpSink {
public:
    bool Open() override;
    bool Write(const void* bytes, size_t count) override;
    void Close() override;
    const THiscoreReply& GetReply() const { return mReply; }

private:
    std::string mBytes;
    THiscoreReply mReply;
};
