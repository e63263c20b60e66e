/*
 * Decodes the binary .anm animation format into a sequence. A bounds-checked cursor reads
 * little-endian words, floats, length-prefixed strings and tags from a byte buffer, and latches a
 * failure on the first overrun. ParseAnimationAnm walks the header, image, frame and script parts
 * in order, checking the failure flag after each part, and rejects the whole file on any overrun.
 * ReadAnimationAnm loads a file's bytes and hands them to the parser.
 */
#include "core/graphics/sprites/anmreader.h"

#include "core/platform/file.h"
#include "core/platform/filedata.h"
#include "core/platform/log.h"

#include <cstring>
#include <string>

namespace {

// The smallest encodings of a frame (version 1, without alpha) and of an
// anchor: what a claimed count must at least find in the bytes left.
constexpr size_t kMinFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;
// Six ints, six floats, the name's length word and the anchor count make 56 bytes per frame; an
// anchor's two ints and name length make 12.
constexpr size_t kMinAnchorBytes = 3 * 4;

// Reads forward through the bytes; the first read past the end (or a
// claimed count the bytes left cannot hold) makes every later read fail.
class TAnmCursor {
public:
    TAnmCursor(const uint8_t* data, size_t size) : mData(data), mLeft(size) {}

    bool Failed() const { return mFailed; }
    size_t Left() const { return mLeft; }

    bool Tag(const char* tag)
    {
        // A mismatch returns false without consuming or failing; only too few bytes marks the
        // cursor failed.
        if (!Has(4) || std::memcmp(mData, tag, 4) != 0)
            return false;
        Skip(4);
        return true;
    }
    // Whether the next four bytes are `tag`, without reading them.
    bool PeekTag(const char* tag) const { return mLeft >= 4 && std::memcmp(mData, tag, 4) == 0; }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    float Float()
    {
        const uint32_t bits = Word();
        float value;
        // The bits are copied rather than converted, so the word's IEEE pattern becomes the float.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    TString String()
    {
        const int32_t length = Int();
        // The length word is consumed even when it is 0 or negative, so the next read starts after
        // it.
        if (length <= 0 || mFailed)
            return TString();
        // A length longer than the bytes left fails the cursor and yields the empty string.
        if (!Has(size_t(length)))
            return TString();
        TString text(reinterpret_cast<const char*>(mData), length);
        Skip(size_t(length));
        return text;
    }
    void Skip(size_t count)
    {
        if (!Has(count))
            return;
        mData += count;
        mLeft -= count;
    }
    // A count of items of at least `itemBytes` each; one the bytes left
    // cannot hold fails the read.
    int32_t Count(size_t itemBytes)
    {
        const int32_t count = Int();
        // Dividing instead of multiplying keeps the test from overflowing: with 100 bytes left at
        // 56 per frame only 1 fits, so a count of 2 fails. A negative count passes through and
        // makes the caller's loop run zero times.
        if (count > 0 && size_t(count) > mLeft / itemBytes)
            mFailed = true;
        return mFailed ? 0 : count;
    }

private:
    bool Has(size_t count)
    {
        // The flag is sticky: once set, every later Has fails whatever the count.
        if (mFailed || count > mLeft)
            mFailed = true;
        return !mFailed;
    }
    uint32_t Word()
    {
        if (!Has(4))
            return 0;
        // The word is assembled byte by byte, so the result is little-endian on any host.
        const uint32_t word = uint32_t(mData[0]) | uint32_t(mData[1]) << 8 | uint32_t(mData[2]) << 16 |
                              uint32_t(mData[3]) << 24;
        Skip(4);
        return word;
    }

    const uint8_t* mData;
    size_t mLeft;
    bool mFailed = false;
};

// Nothing of a rejected file is kept as frames.
bool Reject(TAnimSequence& sequence, const char* why)
{
    // Fields already read, such as the names, stay in the sequence.
    sequence.mFrames.clear();
    LogMessage("Animation %s is not a valid .anm file: %s", sequence.mFileName.CStr(), why);
    return false;
}

void ReadFrame(TAnmCursor& in, int version, TAnimFrame& frame)
{
    frame.mRegX = in.Int();
    frame.mRegY = in.Int();
    frame.mX = in.Int();
    frame.mY = in.Int();
    frame.mW = in.Int();
    frame.mH = in.Int();
    // Version 1 frames carry no alpha and keep the default 1.
    if (version > 1)
        frame.mAlpha = in.Float();
    for (float& value : frame.mTransform)
        value = in.Float();
    frame.mName = in.String();
    const int32_t anchors = in.Count(kMinAnchorBytes);
    // Stopping on failure keeps a damaged anchor list from looping through its claimed count.
    for (int32_t i = 0; i < anchors && !in.Failed(); ++i) {
        TAnimAnchor anchor;
        anchor.mX = in.Int();
        anchor.mY = in.Int();
        anchor.mName = in.String();
        frame.mAnchors.push_back(anchor);
    }
}

} // namespace

bool ParseAnimationAnm(const uint8_t* data, size_t size, TAnimSequence& sequence)
{
    TAnmCursor in(data, size);
    if (!in.Tag("ANIM"))
        return Reject(sequence, "no ANIM tag");
    // The unused header word, read only to move past it.
    in.Int();
    const int32_t version = in.Int();
    sequence.mName = in.String();
    sequence.mSource = in.String();

    if (!in.Tag("IMGN"))
        return Reject(sequence, in.Failed() ? "truncated header" : "no IMGN tag");
    sequence.mImageRegX = in.Int();
    sequence.mImageRegY = in.Int();
    sequence.mImageWidth = in.Int();
    sequence.mImageHeight = in.Int();
    // Version 1 carries four floats here, skipped unread.
    if (version == 1)
        in.Skip(4 * 4);
    sequence.mImageName = in.String();
    sequence.mMaskName = in.String();

    if (!in.Tag("FRMS"))
        return Reject(sequence, in.Failed() ? "truncated image part" : "no FRMS tag");
    // The minimum is the version 1 size, the smallest frame any version can have. A count of 0 is
    // accepted and leaves no frames.
    const int32_t count = in.Count(kMinFrameBytes);
    sequence.mFrames.clear();
    for (int32_t i = 0; i < count && !in.Failed(); ++i) {
        TAnimFrame frame;
        ReadFrame(in, version, frame);
        ClampAnimFrame(frame);
        sequence.NoteFrameSize(frame);
        sequence.mFrames.push_back(std::move(frame));
    }
    if (in.Failed())
        return Reject(sequence, "frame data runs past the end");

    // Peeking first keeps an absent script, or fewer than four bytes left, from failing the cursor
    // as Tag would.
    if (in.PeekTag("SCRP")) {
        in.Tag("SCRP");
        sequence.mScript = in.String();
        if (in.Failed())
            return Reject(sequence, "script runs past the end");
    } else {
        sequence.mScript = MakeDefaultAnimationScript(sequence.GetFrameCount());
    }
    return true;
}

bool ReadAnimationAnm(const TString& path, TAnimSequence& sequence)
{
    TFile* file = FileOpen(path.CStr(), kFileReadBinary);
    if (!file) {
        LogMessage("Animation %s cannot be opened", LoggedText(sequence.mFileName).CStr());
        return false;
    }
    // The bytes are read whole into a string that owns them for the length of the parse.
    const std::string bytes = FileReadRest(file);
    FileClose(file);
    return ParseAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sequence);
}
