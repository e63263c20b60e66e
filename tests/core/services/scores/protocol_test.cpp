/*
 * Tests the hiscore network protocol using a fake HTTP client. It checks the order of form fields
 * in the table-list, get, submit and medals requests, and the XML score and medals documents that
 * are enciphered into the "score" and "medals" fields. It also checks how ParseHiscoreReply reads
 * plain replies and replies compressed with MakeZxml. ScoreProtocol::Answer completes the newest
 * fake request and returns the manager's Poll result; these tests expect 0 for a reply that was
 * read and 2 for one that was refused. The reply tests cover partial documents, false compressed
 * lengths, oversized replies, number saturation and the kMaxLocalRows cap on kept rows.
 */
#include "core/os/net/fakehttp.h"
#include "core/platform/zxml.h"
#include "core/services/scores/hiscoreprotocol.h"
#include "formhelpers.h"
#include "scoresfixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hmtest::DecipherField;
using hmtest::FormField;
using hmtest::kTestKey;
using hmtest::TScoresTest;

// The game name as it appears form-encoded, with spaces as %20 and the colon as %3A; the
// enciphered documents carry it unencoded.
const std::string kGame = "game=Brass%20Ledger%3A%20Hollowmere";

class ScoreProtocol : public TScoresTest {
protected:
    // The body of the most recent request the fake received.
    std::string LastBody() const { return mFake.GetLastRequest().body; }
    // The guid of the player's row in the saved file.
    std::string Guid(const char* player) const { return SavedGuidOf(player); }
    // Completes the last request with `reply` and polls it.
    int Answer(TQzHiscores& scores, const std::string& reply, bool* qualified = nullptr)
    {
        // GetRequestCount() - 1 is the index of the newest request. It must be completed before
        // Poll so that Poll finds a reply to read.
        mFake.Complete(mFake.GetRequestCount() - 1, reply);
        char error[128];
        return scores.Poll(error, sizeof error, qualified);
    }

    // Fake HTTP client the tests inspect and answer; the requests the manager makes in these tests
    // are counted and recorded here.
    os::TFakeHttp mFake;
};

// Before any table list arrives, RequestScores(0) sends no "table" field, and with no account it
// sends no "username". After a two-table list and a Submit as "ada&co", RequestScores(1) picks the
// second table, "week". The username is percent-encoded, and "lang" follows parameter 0. Index 7
// is past both tables, so the table field is empty.
TEST_F(ScoreProtocol, TableListAndScoresFormsFollowTheFieldOrder)
{
    auto scores = MakeScores();
    scores->RequestCategories();
    ASSERT_EQ(mFake.GetRequestCount(), 1u);
    EXPECT_TRUE(mFake.GetLastRequest().post);
    EXPECT_EQ(mFake.GetLastRequest().url, kDefaultHiscoreServer);
    EXPECT_EQ(LastBody(), "lang=en&ver=1.0&action=tables&" + kGame);

    // Before any table list there is no "table", and no "username" without an account.
    scores->RequestScores(0);
    EXPECT_EQ(LastBody(), "lang=en&ver=1.0&action=get&" + kGame + "&type=classic&numScores=500");

    scores->RequestCategories();
    ASSERT_EQ(Answer(*scores, "<hiscore><tables><table table=\"alltime\" name=\"All Time\"/>"
                              "<table table=\"week\" name=\"This Week\"/></tables></hiscore>"),
              0);
    scores->AddLocalScore(5, false, "");
    // The account name given to Submit is what the later get request sends as "username".
    ASSERT_TRUE(scores->Submit(TString("ada&co"), TString("pw"), false, 1));
    scores->SetParameter(0, TString("de"));
    scores->RequestScores(1);
    EXPECT_EQ(LastBody(), "lang=de&ver=1.0&action=get&" + kGame +
                              "&type=classic&table=week&numScores=500&username=ada%26co");
    scores->RequestScores(7);
    EXPECT_EQ(FormField(LastBody(), "table"), "");
}

// Server data given to InsertScore becomes escaped text inside the score element. Medals follow
// it, with per="type" for a medal held per mode and per="game" for one held per game. The guid is
// the row's guid read from the saved file. "game" and "ver" come from the fixture's settings: the
// anonymous test clears both and the attributes disappear.
TEST_F(ScoreProtocol, ScoreDocumentCarriesRowServerDataAndMedals)
{
    auto scores = MakeScores();
    scores->InsertScore(120, false, "g1", "<srv>1</srv>");
    scores->AddMedal("speed", true, TString(""));
    scores->AddMedal("collector", false, TString(""));
    const std::string guid = Guid("Ada");

    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), true, -1));
    const std::string body = LastBody();
    // rfind(prefix, 0) == 0 is a prefix check. It fixes the field order lang, ver, game, action,
    // score, with the document in the last field.
    EXPECT_EQ(body.rfind("lang=en&ver=1.0&" + kGame + "&action=submit&score=", 0), 0u) << body;
    EXPECT_EQ(
        DecipherField(body, "score", kTestKey),
        "<?xml version=\"1.0\"?>\n<score\n    guid=\"" + guid +
            "\"\n    name=\"ada\"\n    password=\"pw\"\n    type=\"classic\"\n"
            "    game=\"Brass Ledger: Hollowmere\"\n    score=\"120\"\n    data=\"g1\"\n    ver=\"1.2\">\n"
            "&lt;srv&gt;1&lt;/srv&gt;<medal name=\"speed\" per=\"type\"/><medal name=\"collector\" "
            "per=\"game\"/></score>");
}

// With the "qzgamehandle" setting erased and "version" empty, the form sends an empty "game"
// field, and the document has no game or ver attribute. The empty password leaves out the password
// attribute, and no medals are sent. This document also ends with a newline after </score>.
TEST_F(ScoreProtocol, AnonymousScoreHasNameButNoPasswordAndNoMedals)
{
    SettingsMap().erase(TString("qzgamehandle"));
    SetSetting(TString("version"), TString(""));
    auto scores = MakeScores();
    scores->AddLocalScore(-7, false, "");
    scores->AddMedal("speed", true, TString(""));
    const std::string guid = Guid("Ada");
    ASSERT_TRUE(scores->Submit(TString("ada"), TString(""), false, -1));
    EXPECT_EQ(DecipherField(LastBody(), "score", kTestKey),
              "<?xml version=\"1.0\"?>\n<score\n    guid=\"" + guid +
                  "\"\n    name=\"ada\"\n    type=\"classic\"\n    score=\"-7\">\n</score>\n");
    EXPECT_NE(LastBody().find("&game=&action=submit"), std::string::npos) << LastBody();
}

// In the medals document, a medal held per mode carries the mode it was earned in as "type"; a
// medal held per game carries no type.
TEST_F(ScoreProtocol, MedalsDocumentListsModesOfPerModeMedals)
{
    auto scores = MakeScores();
    scores->AddMedal("speed", true, TString(""));
    scores->AddMedal("collector", false, TString(""));
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), false, 2));
    const std::string body = LastBody();
    EXPECT_EQ(body.rfind("lang=en&ver=1.0&" + kGame + "&action=medals&medals=", 0), 0u) << body;
    EXPECT_EQ(DecipherField(body, "medals", kTestKey),
              "<?xml version=\"1.0\"?>\n<medals\n    name=\"ada\"\n    password=\"pw\"\n"
              "    game=\"Brass Ledger: Hollowmere\">\n"
              "<medal name=\"speed\" per=\"type\" type=\"classic\"/><medal name=\"collector\" "
              "per=\"game\"/></medals>");
}

// Quotes, "<" and "</score>" in names and data reach the server as they were.
TEST_F(ScoreProtocol, SplicedTextsAreEscapedAndRoundTrip)
{
    const char* medalName = "a\"b<c</score>";
    const char* serverData = "</score><x>&";
    auto scores = MakeScores("Ada", "mode\"<");
    scores->InsertScore(3, false, "d</score>", serverData);
    scores->AddMedal(medalName, true, TString(""));
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("p\"w"), false, 3));
    const std::string document = DecipherField(LastBody(), "score", kTestKey);
    // Parsing with TXmlNode checks the round trip through an XML reader instead of matching text,
    // so any correct escaping passes.
    TXmlNode root;
    root.ParseString(document.c_str());
    const TXmlNode* score = root.FindChild("score");
    ASSERT_NE(score, nullptr);
    EXPECT_STREQ(score->GetText().CStr(), serverData);
    EXPECT_STREQ(score->GetAttribute("data").CStr(), "d</score>");
    EXPECT_STREQ(score->GetAttribute("password").CStr(), "p\"w");
    EXPECT_STREQ(score->GetAttribute("type").CStr(), "mode\"<");
    const TXmlNode* medal = score->FindChild("medal");
    ASSERT_NE(medal, nullptr);
    EXPECT_STREQ(medal->GetAttribute("name").CStr(), medalName);
}

// A reply is accepted only when it has a hiscore root and neither a message nor a protocolError.
// The message text is kept. Text that is not XML, a different root, or no bytes at all gives no
// hiscore.
TEST(HiscoreReply, ElementsAreReadFromPlainAndCompressedReplies)
{
    struct TCase {
        const char* what;
        std::string bytes;
        bool accepted;
        bool hasHiscore;
        const char* message;
    } cases[] = {
        {"empty hiscore", "<hiscore></hiscore>", true, true, ""},
        {"message", "<hiscore><message>Try again</message></hiscore>", false, true, "Try again"},
        {"protocol error", "<hiscore><protocolError>bad</protocolError></hiscore>", false, true, ""},
        {"not XML", "Service Unavailable", false, false, ""},
        {"other root", "<html><body>hiscore</body></html>", false, false, ""},
        {"empty", "", false, false, ""},
    };
    for (const TCase& c : cases) {
        THiscoreReply reply;
        ParseHiscoreReply(c.bytes.data(), c.bytes.size(), reply);
        EXPECT_EQ(reply.IsAccepted(), c.accepted) << c.what;
        EXPECT_EQ(reply.mHasHiscore, c.hasHiscore) << c.what;
        EXPECT_STREQ(reply.mMessage.CStr(), c.message) << c.what;
    }

    // The third row has only an account attribute. The second row is the first one marked
    // account="true", and mOwnRow records its index, 1.
    const std::string scores =
        "<hiscore><scores><score name=\"a\" score=\"9\" rank=\"1\" anonymous=\"true\"/>"
        "<score name=\"b\" data=\"d\" serverData=\"s\" ver=\"v\" guid=\"g\" score=\"8\" "
        "rank=\"2\" account=\"true\"/><score account=\"true\"/></scores></hiscore>";
    const std::vector<uint8_t> packed = MakeZxml(scores);
    THiscoreReply reply;
    ParseHiscoreReply(packed.data(), packed.size(), reply);
    ASSERT_TRUE(reply.IsAccepted());
    ASSERT_EQ(reply.mScores.size(), 3u);
    EXPECT_EQ(reply.mOwnRow, 1);
    EXPECT_TRUE(reply.mScores[0].mAnonymous);
    EXPECT_FALSE(reply.mScores[1].mAnonymous);
    EXPECT_STREQ(reply.mScores[1].mServerData.CStr(), "s");
    EXPECT_STREQ(reply.mScores[1].mVersion.CStr(), "v");
    EXPECT_EQ(reply.mScores[1].mRank, 2);
    // mText holds the inflated document, byte for byte equal to the plain text that was packed.
    EXPECT_EQ(reply.mText, scores);

    // 36 is the length of this literal: 9 + 9 + 8 + 10 bytes.
    ParseHiscoreReply("<hiscore><medals/><score/></hiscore>", 36, reply);
    EXPECT_TRUE(reply.mHasMedals);
    EXPECT_TRUE(reply.mHasScore);
}

// A compressed reply's stated lengths are checked against the bytes that
// arrived before anything is inflated or allocated.
TEST(HiscoreReply, CompressedRepliesWithFalseLengthsAreRefused)
{
    // Each case overwrites one 4-byte length in a valid packed reply. The last check cuts 4 bytes
    // off the end, so the stated length no longer matches the bytes that arrived.
    std::vector<uint8_t> packed = MakeZxml("<hiscore><tables/></hiscore>");
    struct TCase {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"compressed length past the end", 4, 0x00ffffff},
        {"huge inflated length", 8, 0xfffffff0},
        {"inflated length too short", 8, 3},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bad = packed;
        // Writes the value low byte first: byte offset + i gets bits 8i to 8i + 7.
        for (int i = 0; i < 4; ++i)
            bad[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
        THiscoreReply reply;
        ParseHiscoreReply(bad.data(), bad.size(), reply);
        EXPECT_FALSE(reply.mHasHiscore) << c.what;
    }
    THiscoreReply reply;
    ParseHiscoreReply(packed.data(), packed.size() - 4, reply);
    EXPECT_FALSE(reply.mHasHiscore) << "cut short";
}

// A reply counts only when its document is whole: a connection closed
// early (no length told) leaves a document without the end of "hiscore".
TEST(HiscoreReply, OnlyAWholeDocumentIsAReply)
{
    // The declaration, a space before '>', a trailing CR LF and a self-closing root still count as
    // whole. Every case that stops before the root element closes does not, whatever the point of
    // the cut.
    const struct {
        const char* bytes;
        bool whole;
    } cases[] = {
        {"<hiscore></hiscore>", true},
        {"<?xml version=\"1.0\"?>\n<hiscore><score/></hiscore >\r\n", true},
        {"<hiscore/>", true},
        {"<hiscore><sco", false},
        {"<hiscore><score/>", false},
        {"<hiscore><score/></hiscore", false},
        {"<hiscore><score/></hisc", false},
        {"<hiscore><tables><table table=\"a\" name=\"All", false},
        {"<hiscore><tables><table table=\"a\" name=\"All\"/><table table=\"b\"", false},
        {"<hiscore><scores><score name=\"a\"/></scores>", false},
        {"<hiscore><scores></hiscore>", false},
        {"<hiscore", false},
        {"<hiscore/", false},
    };
    for (const auto& c : cases) {
        THiscoreReply reply;
        ParseHiscoreReply(c.bytes, std::strlen(c.bytes), reply);
        EXPECT_EQ(reply.mHasHiscore, c.whole) << c.bytes;
        EXPECT_EQ(reply.IsAccepted(), c.whole) << c.bytes;
    }
}

// A cut-short reply to a submit makes Poll return 2, and GetEntry(0) still reports the row as
// waiting to be sent. A cut-short table list leaves the table count at 0, not the one whole table
// it held.
TEST_F(ScoreProtocol, RepliesCutShortFailTheirRequests)
{
    auto scores = MakeScores();
    scores->AddLocalScore(10, false, "");
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), false, 1));
    bool qualified = false;
    EXPECT_EQ(Answer(*scores, "<hiscore><sco", &qualified), 2);
    EXPECT_TRUE(scores->GetEntry(0, nullptr, nullptr, nullptr, 0)) << "the row is still to be sent";

    scores->RequestCategories();
    EXPECT_EQ(Answer(*scores, "<hiscore><tables><table table=\"a\" name=\"All\"/><table table=\"b\" na"), 2);
    EXPECT_EQ(scores->GetTableCount(), 0);
}

// Numbers out of the int range are held at its ends, not wrapped.
TEST(HiscoreReply, RowNumbersSaturate)
{
    // 99999999999999999999 exceeds even 64-bit range. 4294967296 would wrap to 0 if truncated to
    // 32 bits, and 2147483648 is INT_MAX + 1. Each is held at INT_MAX or INT_MIN.
    const std::string text = "<hiscore><scores>"
                             "<score score=\"99999999999999999999\" rank=\"4294967296\"/>"
                             "<score score=\"-99999999999999999999\" rank=\"2147483648\"/>"
                             "</scores></hiscore>";
    THiscoreReply reply;
    ParseHiscoreReply(text.data(), text.size(), reply);
    ASSERT_EQ(reply.mScores.size(), 2u);
    EXPECT_EQ(reply.mScores[0].mScore, INT_MAX);
    EXPECT_EQ(reply.mScores[0].mRank, INT_MAX);
    EXPECT_EQ(reply.mScores[1].mScore, INT_MIN);
    EXPECT_EQ(reply.mScores[1].mRank, INT_MAX);
}

// Builds rows scored from `rows` down to 1, each named `name`; the name's length sets how long the
// reply is.
std::string RowsReply(int rows, const std::string& name)
{
    std::string text = "<hiscore><scores>";
    for (int i = 0; i < rows; ++i)
        text += "<score name=\"" + name + "\" score=\"" + std::to_string(rows - i) + "\"/>";
    return text + "</scores></hiscore>";
}

// A reply is read only up to what the rows asked for can fill, counted
// after inflating; of the rows, only as many as were asked for are kept.
TEST(HiscoreReply, LongRepliesAreRefusedAndRowsKeptToWhatWasAskedFor)
{
    // 1000 rows are read, but only the first kMaxLocalRows are kept. The last kept row scores 1000
    // - kMaxLocalRows + 1.
    THiscoreReply reply;
    const std::string many = RowsReply(1000, "p");
    ParseHiscoreReply(many.data(), many.size(), reply);
    ASSERT_TRUE(reply.IsAccepted());
    ASSERT_EQ(reply.mScores.size(), size_t(kMaxLocalRows));
    EXPECT_EQ(reply.mScores.back().mScore, 1000 - kMaxLocalRows + 1);

    // With 1100-byte names, kMaxLocalRows rows exceed kHiscoreMaxReplyBytes; with 400-byte names
    // they fit. The asserts keep both cases meaningful if the constants change.
    const std::string full = RowsReply(kMaxLocalRows, std::string(1100, 'n'));
    ASSERT_GT(full.size(), kHiscoreMaxReplyBytes);
    const std::string fits = RowsReply(kMaxLocalRows, std::string(400, 'n'));
    ASSERT_LT(fits.size(), kHiscoreMaxReplyBytes);
    const std::vector<uint8_t> fitsPacked = MakeZxml(fits);
    const std::vector<uint8_t> fullPacked = MakeZxml(full);
    // A small container that inflates to a million rows.
    std::string million = "<hiscore><scores>";
    // A million empty score elements pack into under 100000 bytes. They are refused because the
    // inflated size passes the limit, not the packed size.
    for (int i = 0; i < 1000000; ++i)
        million += "<score/>";
    million += "</scores></hiscore>";
    const std::vector<uint8_t> millionPacked = MakeZxml(million);
    ASSERT_LT(millionPacked.size(), 100000u);
    // Packing an already packed reply: the inner bytes are still compressed after one inflate, so
    // the reply is refused.
    const std::vector<uint8_t> nestedPacked = MakeZxml(std::string(fitsPacked.begin(), fitsPacked.end()));

    const struct {
        const char* what;
        std::string bytes;
        bool read;
    } cases[] = {
        {"plain, fits", fits, true},
        {"compressed, fits", std::string(fitsPacked.begin(), fitsPacked.end()), true},
        {"plain, too long", full, false},
        {"compressed, too long inflated", std::string(fullPacked.begin(), fullPacked.end()), false},
        {"compressed million rows", std::string(millionPacked.begin(), millionPacked.end()), false},
        {"compressed twice", std::string(nestedPacked.begin(), nestedPacked.end()), false},
    };
    for (const auto& c : cases) {
        // The same reply object is reused across cases. A refused case must end with no rows, so
        // each parse clears what the previous case left.
        ParseHiscoreReply(c.bytes.data(), c.bytes.size(), reply);
        EXPECT_EQ(reply.IsAccepted(), c.read) << c.what;
        EXPECT_EQ(reply.mScores.size(), c.read ? size_t(kMaxLocalRows) : 0u) << c.what;
    }
}

// Over HTTP the reply is refused while it arrives, once it passes the limit.
TEST_F(ScoreProtocol, ARepliesTooLongFailsTheRequest)
{
    // Over HTTP, a reply past the size limit makes Poll return 2, and GetRowCount(false) stays at
    // 0. A 1000-row reply within the limit is read, with its rows capped at kMaxLocalRows.
    auto scores = MakeScores();
    scores->RequestScores(0);
    EXPECT_EQ(Answer(*scores, RowsReply(kMaxLocalRows, std::string(1100, 'n'))), 2);
    EXPECT_EQ(scores->GetRowCount(false), 0);
    scores->RequestScores(0);
    EXPECT_EQ(Answer(*scores, RowsReply(1000, "p")), 0);
    EXPECT_EQ(scores->GetRowCount(false), kMaxLocalRows);
}

} // namespace
