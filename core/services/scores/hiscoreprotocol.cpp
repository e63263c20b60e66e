/*
 * Builds the documents sent to the score server and reads its replies. Submission documents are
 * elements written by TXmlNode; escaped server data and a ready medal list are spliced in before
 * the end tag, and the result is enciphered into one parameter. THiscoreReplySink caps a reply's
 * size and parses it on Close. ParseHiscoreReply inflates a compressed reply once and hands the
 * text to TReplyReader. TReplyReader's TReplyNode hooks keep only the reply's known elements, and
 * Read then decides whether hiscore was whole before copying messages, tables and rows.
 */
#include "core/services/scores/hiscoreprotocol.h"

#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Appends ` name="value"` with the value escaped.
void AppendAttribute(std::string& out, const char* name, const TString& value)
{
    // For example, name "name" with value gold appends ` name="gold"`.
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
    // Only the first end tag counts; if none is found, the whole text is kept and the content and
    // end tag are appended after it.
    const int at = written.Find(TString(endTag));
    TString text = at >= 0 ? written.Mid(0, at) : written;
    text += content;
    text += TString(endTag);
    return text;
}

HiscoreRow ReadServerRow(const TXmlNode& node)
{
    HiscoreRow row;
    row.mName = node.GetAttribute("name");
    row.mGameData = node.GetAttribute("data");
    row.mServerData = node.GetAttribute("serverData");
    row.mVersion = node.GetAttribute("ver");
    row.mGuid = node.GetAttribute("guid");
    // Anonymous only when the attribute is exactly "true".
    row.mAnonymous = node.GetAttribute("anonymous") == TString("true");
    row.mScore = node.GetAttribute("score").ToInt();
    row.mRank = node.GetAttribute("rank").ToInt();
    return row;
}

// Builds the reply from the XML reader's hooks instead of a tree of the
// whole document: only the elements a reply means are kept, at most
// kMaxLocalRows rows, and everything else goes to one node that keeps
// nothing. Whether "hiscore" was closed tells a whole reply from one cut
// short.
class TReplyReader;

class TReplyNode : public TXmlNode {
public:
    // kSkip drops everything, kText keeps text (message and protocolError), kItem keeps attributes
    // (table and score entries); the other roles only route children.
    enum TRole { kSkip, kRoot, kHiscore, kText, kTables, kScores, kItem };

    TReplyNode(TReplyReader& reader, TRole role) : mReader(reader), mRole(role) {}

    TXmlNode* AddChild(TString name) override;
    void EndElement(TString token) override;
    void AppendText(TString text, int length) override
    {
        if (mRole == kText)
            TXmlNode::AppendText(text, length);
    }
    void AddAttribute(TString name, TString value, bool quoted) override
    {
        if (mRole == kItem)
            TXmlNode::AddAttribute(name, value, quoted);
    }

private:
    TReplyReader& mReader;
    TRole mRole;
};

class TReplyReader {
public:
    explicit TReplyReader(THiscoreReply& reply) : mReply(reply), mRoot(*this, TReplyNode::kRoot) {}

    void Read()
    {
        mRoot.ParseString(mReply.mText.data(), mReply.mText.size());
        // Needs all three: a hiscore element, a close seen by the reader, and a closing tag that
        // really ends with ">".
        mReply.mHasHiscore = mHiscore && mClosed && EndsItsTag();
        if (!mReply.mHasHiscore)
            return;
        if (mMessage) {
            mReply.mHasMessage = true;
            mReply.mMessage = mMessage->GetText();
        }
        if (mProtocolError) {
            mReply.mHasProtocolError = true;
            mReply.mProtocolError = mProtocolError->GetText();
        }
        mReply.mHasTables = mTables != nullptr;
        for (const TXmlNode* table : mTableItems)
            mReply.mTables.push_back({table->GetAttribute("table"), table->GetAttribute("name")});
        mReply.mHasScores = mScores != nullptr;
        for (const TXmlNode* row : mRows) {
            // The first row flagged account="true" becomes the own row, as its index in mScores.
            if (mReply.mOwnRow < 0 && row->GetAttribute("account") == TString("true"))
                mReply.mOwnRow = int(mReply.mScores.size());
            mReply.mScores.push_back(ReadServerRow(*row));
        }
    }

    // Picks the node for a new element by its parent's role. Each known element is created once;
    // repeated or unknown names, and anything under a skipped node, go to the shared skip node and
    // are dropped.
    TXmlNode* Add(TReplyNode::TRole parent, const TString& name)
    {
        const char* n = name.CStr();
        switch (parent) {
        case TReplyNode::kRoot:
            if (std::strcmp(n, "hiscore") == 0 && !mHiscore)
                return mHiscore = Make(TReplyNode::kHiscore);
            break;
        case TReplyNode::kHiscore:
            if (std::strcmp(n, "message") == 0 && !mMessage)
                return mMessage = Make(TReplyNode::kText);
            if (std::strcmp(n, "protocolError") == 0 && !mProtocolError)
                return mProtocolError = Make(TReplyNode::kText);
            if (std::strcmp(n, "tables") == 0 && !mTables)
                return mTables = Make(TReplyNode::kTables);
            if (std::strcmp(n, "scores") == 0 && !mScores)
                return mScores = Make(TReplyNode::kScores);
            // Under hiscore, medals and score are only noted as present; their content is skipped.
            if (std::strcmp(n, "medals") == 0)
                mReply.mHasMedals = true;
            else if (std::strcmp(n, "score") == 0)
                mReply.mHasScore = true;
            break;
        case TReplyNode::kTables:
            // At most 500 entries are kept; the 501st and later go to the skip node.
            if (std::strcmp(n, "table") == 0 && mTableItems.size() < size_t(kMaxLocalRows))
                return Keep(mTableItems);
            break;
        case TReplyNode::kScores:
            if (std::strcmp(n, "score") == 0 && mRows.size() < size_t(kMaxLocalRows))
                return Keep(mRows);
            break;
        default:
            break;
        }
        return &mSkip;
    }

    // "hiscore" ends at its closing tag, or at the ">" of "<hiscore/>".
    void Ended(TReplyNode::TRole role, const TString& token, TXmlNode* last)
    {
        // Inside hiscore the reader reports its end tag as the token "/hiscore".
        if (role == TReplyNode::kHiscore && token == TString("/hiscore"))
            mClosed = true;
        else if (role == TReplyNode::kRoot && token == TString(">") && last && last == mHiscore)
            mClosed = mSelfClosed = true;
    }

    // Lets the root tell which element a root-level ">" ends.
    TXmlNode* GetLastTopLevel() const { return mLastTopLevel; }
    void SetLastTopLevel(TXmlNode* node) { mLastTopLevel = node; }

private:
    TReplyNode* Make(TReplyNode::TRole role)
    {
        // Owned by mNodes; the node addresses stay valid as the vector grows, since each node is a
        // separate allocation.
        mNodes.push_back(std::make_unique<TReplyNode>(*this, role));
        return mNodes.back().get();
    }
    TXmlNode* Keep(std::vector<TXmlNode*>& items)
    {
        items.push_back(Make(TReplyNode::kItem));
        return items.back();
    }
    // The reader reports a closing tag before its ">": a reply cut right
    // after "</hiscore" is still cut short.
    bool EndsItsTag() const
    {
        if (mSelfClosed)
            return true;
        // The last "</hiscore" counts; the 9 skips its length. "...</hiscore >" passes, while
        // "...</hiscore" at the very end fails.
        const size_t at = mReply.mText.rfind("</hiscore");
        if (at == std::string::npos)
            return false;
        const size_t close = mReply.mText.find_first_not_of(" \t\r\n", at + 9);
        return close != std::string::npos && mReply.mText[close] == '>';
    }

    THiscoreReply& mReply;
    TReplyNode mRoot;
    // Declared after mRoot and shared by every skipped element.
    TReplyNode mSkip{*this, TReplyNode::kSkip};
    std::vector<std::unique_ptr<TReplyNode>> mNodes;
    TReplyNode* mHiscore = nullptr;
    TReplyNode* mMessage = nullptr;
    TReplyNode* mProtocolError = nullptr;
    TReplyNode* mTables = nullptr;
    TReplyNode* mScores = nullptr;
    std::vector<TXmlNode*> mTableItems;
    std::vector<TXmlNode*> mRows;
    TXmlNode* mLastTopLevel = nullptr;
    bool mClosed = false;
    bool mSelfClosed = false;
};

TXmlNode* TReplyNode::AddChild(TString name)
{
    TXmlNode* child = mReader.Add(mRole, name);
    if (mRole == kRoot)
        mReader.SetLastTopLevel(child);
    return child;
}

void TReplyNode::EndElement(TString token)
{
    // Only the root passes its last top-level child, used to recognise a self-closed hiscore.
    mReader.Ended(mRole, token, mRole == kRoot ? mReader.GetLastTopLevel() : nullptr);
}

} // namespace

// Per game mode gives "type", per game gives "game".
const char* MedalPerText(bool perMode)
{
    return perMode ? "type" : "game";
}

// For example, name gold, per "type" and mode easy with modes gives `<medal name="gold" per="type"
// type="easy"/>`; without modes, or for per "game", the type attribute is left out.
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
    // The medal list is appended unescaped because its values were escaped when it was built.
    return EscapeXmlText(serverData.CStr()) + medalList;
}

TString BuildScoreDocument(const THiscoreScoreSubmission& submission)
{
    // The submission must point to a row.
    const HiscoreRow& row = *submission.mRow;
    TXmlNode score("score");
    score.SetAttribute("guid", row.mGuid.CStr());
    if (submission.mName)
        score.SetAttribute("name", submission.mName);
    // An empty password is left out, as for an anonymous submission.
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
    // Server data is spliced first, so the medal list follows it inside the score element.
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
    // The medal list is spliced in even when empty.
    return Splice(TString(kXmlDeclaration) + medals.ToString(), "</medals>", medalList);
}

TString EncipherDocument(TStringCipher& cipher, const TString& document)
{
    // Unlike the score file, the terminating NUL is not enciphered. As there, a call with no
    // buffer gives the size.
    const int needed = cipher.Encrypt(document.CStr(), document.Length(), nullptr, 0, true);
    if (needed <= 0)
        return TString("");
    std::string out(size_t(needed), '\0');
    if (cipher.Encrypt(document.CStr(), document.Length(), out.data(), needed, true) != 0)
        return TString("");
    // The text is taken up to the first NUL in the buffer.
    return TString(out.c_str());
}

void ParseHiscoreReply(const void* data, size_t size, THiscoreReply& reply)
{
    // Reset first, so every early return leaves a default-constructed reply.
    reply = THiscoreReply();
    if (!data)
        return;
    if (IsZxml(data, size)) {
        // Inflation stops at the reply size limit.
        if (!InflateZxml(data, size, reply.mText, kHiscoreMaxReplyBytes))
            return;
        // A container inside the container would be inflated again, past the limit.
        if (IsZxml(reply.mText.data(), reply.mText.size()))
            return;
    } else {
        // An uncompressed reply over the limit is not read at all.
        if (size > kHiscoreMaxReplyBytes)
            return;
        reply.mText.assign(static_cast<const char*>(data), size);
    }
    TReplyReader reader(reply);
    reader.Read();
}

bool THiscoreReplySink::Open()
{
    // Empties the buffer so the sink can be reused.
    mBytes.clear();
    return true;
}

bool THiscoreReplySink::Write(const void* bytes, size_t count)
{
    // Written as a subtraction, which cannot overflow because the size never passes the limit; a
    // write that would pass it is refused whole.
    if (count > kHiscoreMaxReplyBytes - mBytes.size())
        return false;
    mBytes.append(static_cast<const char*>(bytes), count);
    return true;
}

void THiscoreReplySink::Close()
{
    // Parsed once the transfer ends; the swap then releases the buffer's memory, not just its
    // contents.
    ParseHiscoreReply(mBytes.data(), mBytes.size(), mReply);
    std::string().swap(mBytes);
}
