#include "core/services/scores/hiscoreprotocol.h"

#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"

#include <cstring>

namespace {

// Appends ` name="value"` with the value escaped.
void AppendAttribute(std::string& out, const char* name, const TString& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += EscapeXmlText(value.CStr()).CStr();
    out += '"';
}

// The written element cut at its first end tag and continued with
// `content` and that end tag again.
TString Splice(const TString& written, const char* endTag, const TString& content)
{
    const int at = written.Find(TString(endTag));
    TString text = at >= 0 ? written.Mid(0, at) : written;
    text += content;
    text += TString(endTag);
    return text;
}

bool Is(const TXmlNode* node, const char* name)
{
    return std::strcmp(node->GetName().CStr(), name) == 0;
}

HiscoreRow ReadServerRow(const TXmlNode& node)
{
    HiscoreRow row;
    row.mName = node.GetAttribute("name");
    row.mGameData = node.GetAttribute("data");
    row.mServerData = node.GetAttribute("serverData");
    row.mVersion = node.GetAttribute("ver");
    row.mGuid = node.GetAttribute("guid");
    row.mAnonymous = node.GetAttribute("anonymous") == TString("true");
    row.mScore = node.GetAttribute("score").ToInt();
    row.mRank = node.GetAttribute("rank").ToInt();
    return row;
}

} // namespace

const char* MedalPerText(bool perMode)
{
    return perMode ? "type" : "game";
}

TString BuildMedalList(const std::vector<HiscoreMedal>& medals, bool withModes)
{
    std::string out;
    for (const HiscoreMedal& medal : medals) {
        out += "<medal";
        AppendAttribute(out, "name", medal.mName);
        AppendAttribute(out, "per", medal.mPer);
        if (withModes && medal.mPer == TString("type"))
            AppendAttribute(out, "type", medal.mGameMode);
        out += "/>";
    }
    return TString(out.data(), int(out.size()));
}

TString BuildScoreContent(const TString& serverData, const TString& medalList)
{
    return EscapeXmlText(serverData.CStr()) + medalList;
}

TString BuildScoreDocument(const THiscoreScoreSubmission& submission)
{
    const HiscoreRow& row = *submission.mRow;
    TXmlNode score("score");
    score.SetAttribute("guid", row.mGuid.CStr());
    if (submission.mName)
        score.SetAttribute("name", submission.mName);
    if (submission.mPassword && *submission.mPassword)
        score.SetAttribute("password", submission.mPassword);
    score.SetAttribute("type", submission.mGameMode.CStr());
    if (submission.mGameHandle.Length() > 0)
        score.SetAttribute("game", submission.mGameHandle.CStr());
    score.SetAttributeInt("score", row.mScore);
    if (row.mGameData.Length() > 0)
        score.SetAttribute("data", row.mGameData.CStr());
    if (row.mVersion.Length() > 0)
        score.SetAttribute("ver", row.mVersion.CStr());
    TString text = TString(kXmlDeclaration) + score.ToString();
    if (row.mServerData.Length() > 0)
        text = Splice(text, "</score>", EscapeXmlText(row.mServerData.CStr()));
    if (submission.mMedalList.Length() > 0)
        text = Splice(text, "</score>", submission.mMedalList);
    return text;
}

TString BuildMedalsDocument(const char* name, const char* password, const TString& gameHandle,
                            const TString& medalList)
{
    TXmlNode medals("medals");
    medals.SetAttribute("name", name ? name : "");
    medals.SetAttribute("password", password ? password : "");
    if (gameHandle.Length() > 0)
        medals.SetAttribute("game", gameHandle.CStr());
    return Splice(TString(kXmlDeclaration) + medals.ToString(), "</medals>", medalList);
}

TString EncipherDocument(TStringCipher& cipher, const TString& document)
{
    const int needed = cipher.Encrypt(document.CStr(), document.Length(), nullptr, 0, true);
    if (needed <= 0)
        return TString("");
    std::string out(size_t(needed), '\0');
    if (cipher.Encrypt(document.CStr(), document.Length(), out.data(), needed, true) != 0)
        return TString("");
    return TString(out.c_str());
}

void ParseHiscoreReply(const void* data, size_t size, THiscoreReply& reply)
{
    reply = THiscoreReply();
    if (!data)
        return;
    if (IsZxml(data, size)) {
        if (!InflateZxml(data, size, reply.mText))
            return;
    } else {
        reply.mText.assign(static_cast<const char*>(data), size);
    }
    TXmlNode root;
    root.ParseString(reply.mText.data(), reply.mText.size());
    const TXmlNode* hiscore = root.FindChild("hiscore");
    if (!hiscore)
        return;
    reply.mHasHiscore = true;
    for (size_t i = 0; i < hiscore->GetChildCount(); ++i) {
        const TXmlNode* child = hiscore->GetChild(i);
        if (Is(child, "message") && !reply.mHasMessage) {
            reply.mHasMessage = true;
            reply.mMessage = child->GetText();
        } else if (Is(child, "protocolError") && !reply.mHasProtocolError) {
            reply.mHasProtocolError = true;
            reply.mProtocolError = child->GetText();
        } else if (Is(child, "tables") && !reply.mHasTables) {
            reply.mHasTables = true;
            for (size_t t = 0; t < child->GetChildCount(); ++t) {
                const TXmlNode* table = child->GetChild(t);
                if (Is(table, "table"))
                    reply.mTables.push_back({table->GetAttribute("table"), table->GetAttribute("name")});
            }
        } else if (Is(child, "scores") && !reply.mHasScores) {
            reply.mHasScores = true;
            for (size_t s = 0; s < child->GetChildCount(); ++s) {
                const TXmlNode* row = child->GetChild(s);
                if (!Is(row, "score"))
                    continue;
                if (reply.mOwnRow < 0 && row->GetAttribute("account") == TString("true"))
                    reply.mOwnRow = int(reply.mScores.size());
                reply.mScores.push_back(ReadServerRow(*row));
            }
        } else if (Is(child, "medals")) {
            reply.mHasMedals = true;
        } else if (Is(child, "score")) {
            reply.mHasScore = true;
        }
    }
}
