/*
 * Tests the platform file layer: TFile handles with nothing behind them, memory files opened from
 * a "&address,size" name, disk files under the sandbox's data folders, line reading with
 * FileGetLine, folder iteration and GetFullPath. Memory-file names are built from a live
 * std::string, so that string must outlive every file that reads it. Disk tests run inside
 * hmtest::TSandbox, which makes a fresh temporary folder current and resets the file-map state, so
 * "user:" names land under its user/ folder. Text modes are checked against binary modes to show
 * that only carriage returns are dropped.
 */
#include "core/platform/file.h"
#include "core/platform/folderiterator.h"
#include "core/platform/memoryfile.h"

#include "filetestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using DiskFileTest = hmtest::TSandbox;

// A default TFile has no data behind it. Every query must give a neutral answer, every action must
// do nothing, and the free helpers must accept a null handle.
TEST(FileHandle, WithoutDataAnswersNeutrally)
{
    TFile file;
    char buffer[4] = {};
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Length(), 0);
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.Write("ab", 2), 0);
    file.Seek(3, kSeekStart);
    file.Unget();
    file.Close();
    // For a null handle, FileError reports an error and FileGetChar gives -1, the same value the
    // disk tests read at the end of a file.
    EXPECT_TRUE(FileError(nullptr));
    EXPECT_EQ(FileGetChar(nullptr), -1);
    FileClose(nullptr);
}

// Puts the block's data pointer and length into the name in decimal. For example, a 4-byte block
// at address 4096 gives "&4096,4". The memory file reads the block in place, so the string must
// stay alive and unchanged while the file is open.
std::string MemoryName(const std::string& block)
{
    return std::string(
        TString::Format("&%lu,%lu", (unsigned long)(uintptr_t)block.data(), (unsigned long)block.size())
            .CStr());
}

TEST(MemoryFile, OpensOnlyWellFormedNamesForReading)
{
    const std::string block = "data";
    const std::string good = MemoryName(block);
    struct TCase {
        std::string name;
        int mode;
        bool opens;
    };
    // Only the two read modes open a well-formed name. Refused names are a zero address ("&0,4"),
    // a name cut off before the comma, trailing text after the size, and an empty address field.
    const TCase cases[] = {
        {good, kFileReadBinary, true},        {good, kFileReadText, true},
        {good, kFileWriteBinary, false},      {good, kFileWriteText, false},
        {good, kFileAppendBinary, false},     {good, kFileAppendText, false},
        {"&0,4", kFileReadBinary, false},     {good.substr(0, good.find(',')), kFileReadBinary, false},
        {good + "x", kFileReadBinary, false}, {"&,4", kFileReadBinary, false},
    };
    for (const TCase& c : cases) {
        TMemoryFile file;
        // Each case gets a fresh TMemoryFile, so the outcome of one open cannot carry into the
        // next case.
        EXPECT_EQ(file.Open(TString(c.name.c_str()), c.mode), c.opens) << c.name << " mode " << c.mode;
    }
}

TEST(MemoryFile, TextModeDropsCarriageReturnsOnly)
{
    const std::string block = "a\r\nb";
    for (int mode : {kFileReadBinary, kFileReadText}) {
        TMemoryFile file;
        ASSERT_TRUE(file.Open(TString(MemoryName(block).c_str()), mode));
        char out[8] = {};
        // In text mode the "\r" is dropped, so asking for four bytes stores three ("a\nb"). The
        // returned count is the number of bytes stored, and both modes have used up the whole
        // four-byte block.
        const int n = file.Read(out, 4);
        EXPECT_EQ(std::string(out, size_t(n)), mode == kFileReadText ? "a\nb" : block);
        EXPECT_TRUE(file.AtEnd());
    }
}

TEST(MemoryFile, SeeksStayInsideTheBlock)
{
    const std::string block = "0123456789";
    struct TCase {
        int start, offset, origin, expected;
    };
    // Each case first seeks to 5 and then applies its offset, and the result is clamped to 0..10.
    // For example, 5 + 100 from the current position gives 10, and -1 from the end gives 9. Origin
    // 7 is none of the seek constants, so the position stays at 5.
    const TCase cases[] = {
        {5, -10, kSeekStart, 0}, // before the start clamps to 0, not to the end
        {5, -6, kSeekCurrent, 0}, {5, 100, kSeekCurrent, 10}, {5, 0, kSeekEnd, 10}, {5, -1, kSeekEnd, 9},
        {5, 3, kSeekStart, 3},    {5, 2, kSeekCurrent, 7},    {5, 1, 7, 5}, // unknown origin leaves the
                                                                            // position
    };
    for (const TCase& c : cases) {
        TMemoryFile file;
        ASSERT_TRUE(file.Open(TString(MemoryName(block).c_str()), kFileReadBinary));
        file.Seek(c.start, kSeekStart);
        file.Seek(c.offset, c.origin);
        EXPECT_EQ(file.Tell(), c.expected) << c.offset << "/" << c.origin;
    }
    TMemoryFile file;
    ASSERT_TRUE(file.Open(TString(MemoryName(block).c_str()), kFileReadBinary));
    // At the end of the block, Unget steps back one byte to 9. Write returns 0 because a memory
    // file accepts no writes.
    file.Seek(0, kSeekEnd);
    EXPECT_TRUE(file.AtEnd());
    file.Unget();
    EXPECT_EQ(file.Tell(), 9);
    EXPECT_EQ(file.Write("x", 1), 0);
}

TEST_F(DiskFileTest, DiskFileWritesReadsAndUngets)
{
    TFile out;
    ASSERT_TRUE(out.Open(TString("user:notes.txt"), kFileWriteBinary));
    // A binary write keeps the "\r\n", so the file holds six bytes.
    EXPECT_EQ(out.Write("ab\r\ncd", 6), 6);
    out.Close();

    TFile* in = FileOpen("user:notes.txt", kFileReadText);
    ASSERT_NE(in, nullptr);
    // Length reports the size on disk (6) even in text mode, while the read stores only 5 bytes
    // because the "\r" is dropped.
    EXPECT_EQ(in->Length(), 6);
    char text[8] = {};
    EXPECT_EQ(FileRead(in, text, 8), 5);
    EXPECT_STREQ(text, "ab\ncd");
    FileClose(in);

    in = FileOpen("user:notes.txt", kFileReadBinary);
    ASSERT_NE(in, nullptr);
    FileSeek(in, -1, kSeekEnd);
    EXPECT_EQ(FileGetChar(in), 'd');
    EXPECT_FALSE(FileAtEnd(in)); // a disk file notices its end only on a read
    FileUngetChar(in);
    EXPECT_EQ(FileGetChar(in), 'd');
    // Only after a read has failed at the end does FileAtEnd turn true.
    EXPECT_EQ(FileGetChar(in), -1);
    EXPECT_TRUE(FileAtEnd(in));
    FileClose(in);

    TFile append;
    ASSERT_TRUE(append.Open(TString("user:notes.txt"), kFileAppendBinary));
    append.Write("!", 1);
    append.Close();
    // The sandbox helper reads the raw bytes without going through TFile, showing that append
    // binary added "!" after the existing bytes unchanged.
    EXPECT_EQ(hmtest::ReadFile(Path("user/notes.txt")), "ab\r\ncd!");
}

TEST_F(DiskFileTest, TextReadsKeepTheirCountPastDroppedReturnsAndLargeReadsAreWhole)
{
    // Because 7 is odd, i * 7 cycles through all 256 byte values, so the block contains many '\r'
    // and '\0' bytes. At 300000 bytes, the second read must deliver the whole rest of the file in
    // one call.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 251) & 0xFF);
    // The short case holds a run of three returns and a "\r\n" pair. The text-mode expectation is
    // the same bytes with every '\r' removed.
    for (const std::string& content : {std::string("a\r\r\rbc\r\nd"), big}) {
        TFile out;
        ASSERT_TRUE(out.Open(TString("user:block.bin"), kFileWriteBinary));
        ASSERT_EQ(out.Write(content.data(), int(content.size())), int(content.size()));
        out.Close();

        std::string text = content;
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        for (int mode : {kFileReadBinary, kFileReadText}) {
            const std::string& want = mode == kFileReadText ? text : content;
            TFile* in = FileOpen("user:block.bin", mode);
            ASSERT_NE(in, nullptr);
            // A first read of three bytes, then one the rest, then the
            // last byte again after an unget.
            std::string got(want.size() + 8, '\0');
            int n = FileRead(in, got.data(), 3);
            ASSERT_EQ(n, 3);
            // The buffer has eight bytes of slack, so the size is never the limit. The sum must
            // equal the expected length exactly, which shows that the count reports bytes stored
            // even where returns were dropped.
            n += FileRead(in, got.data() + 3, unsigned(got.size() - 3));
            got.resize(size_t(n));
            EXPECT_TRUE(got == want) << "mode " << mode << ", " << content.size() << " bytes";
            FileUngetChar(in);
            // The unget steps back over the last delivered byte. The cast through unsigned char
            // matches FileGetChar, which gives data bytes as non-negative values and -1 at the
            // end.
            EXPECT_EQ(FileGetChar(in), int(static_cast<unsigned char>(want.back())));
            EXPECT_EQ(FileGetChar(in), -1);
            FileClose(in);
        }
    }
}

// One line-splitting case: the stored bytes, the buffer size passed to FileGetLine, and the pieces
// expected in order.
struct TLineCase {
    std::string content;
    int size;
    std::vector<std::string> lines;
};

TEST(FileGetLine, SplitsAtEveryKindOfLineEnd)
{
    // A lone "\r", a lone "\n" and "\r\n" each end a line and stay in it, and "\r\r\n" splits into
    // "\r" and "\r\n". A buffer of size n holds at most n-1 bytes plus the terminator, so size 3
    // gives two-byte pieces and size 2 gives one-byte pieces, which also parts "\r\n".
    const TLineCase cases[] = {
        {"a\nb", 16, {"a\n", "b"}}, // the last line needs no line break
        {"a\rb", 16, {"a\r", "b"}},
        {"a\r\nb\n", 16, {"a\r\n", "b\n"}},
        {"a\r\r\nb", 16, {"a\r", "\r\n", "b"}},
        {"abcdef", 3, {"ab", "cd", "ef"}},
        {"a\r\nb", 2, {"a", "\r", "\n", "b"}},
        {"", 16, {}},
    };
    for (const TLineCase& c : cases) {
        // The empty case opens a one-byte block and seeks to its end, so the file holds data but
        // has nothing left to read.
        const std::string block = c.content.empty() ? std::string("x") : c.content;
        TFile file;
        auto data = std::make_unique<TMemoryFile>();
        ASSERT_TRUE(data->Open(TString(MemoryName(block).c_str()), kFileReadBinary));
        if (c.content.empty())
            data->Seek(0, kSeekEnd);
        // Adopt hands ownership of the memory file to the TFile, so FileGetLine reads it through
        // the same handle type that disk files use.
        file.Adopt(std::move(data));
        std::vector<std::string> got;
        std::vector<char> buffer(size_t(c.size));
        // FileGetLine returns a pointer to the terminating '\0' it wrote, and null once no bytes
        // remain. The ten-piece guard stops a loop that would never end.
        while (char* end = FileGetLine(&file, buffer.data(), c.size)) {
            ASSERT_EQ(*end, '\0');
            got.emplace_back(buffer.data(), size_t(end - buffer.data()));
            ASSERT_LT(got.size(), 10u);
        }
        EXPECT_EQ(got, c.lines) << c.content;
    }
}

TEST(FileGetLine, SizeOneReadsNothing)
{
    const std::string block = "ab";
    TFile file;
    auto data = std::make_unique<TMemoryFile>();
    ASSERT_TRUE(data->Open(TString(MemoryName(block).c_str()), kFileReadBinary));
    file.Adopt(std::move(data));
    char c = 'z';
    // With size 1 there is room only for the terminator, so the call writes '\0' and returns the
    // buffer. At the end of the file it returns null instead.
    EXPECT_EQ(FileGetLine(&file, &c, 1), &c);
    EXPECT_EQ(c, '\0');
    file.Seek(0, kSeekEnd);
    EXPECT_EQ(FileGetLine(&file, &c, 1), nullptr);
}

TEST_F(DiskFileTest, FolderIteratorListsFilesAndOptionallyFolders)
{
    Write("list/a.txt", "a");
    Write("list/b.txt", "b");
    std::filesystem::create_directories(Path("list/sub"));

    // Passing null for the folder flag asks for files only. With a flag, folders are listed too
    // and marked here with a trailing "/". Sets are used because the listing order is not checked.
    auto collect = [](bool withFolders) {
        std::set<std::string> names;
        TFolderIterator it("list/");
        TString name;
        bool folder = false;
        while (it.Next(&name, withFolders ? &folder : nullptr))
            names.insert(std::string(name.CStr()) + (withFolders && folder ? "/" : ""));
        return names;
    };
    EXPECT_EQ(collect(false), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(collect(true), (std::set<std::string>{"a.txt", "b.txt", "sub/"}));

    // A null folder and a missing folder both end iteration on the first Next.
    TFolderIterator it(nullptr);
    TString name;
    EXPECT_FALSE(it.Next(&name, nullptr));
    it.Start("missing-folder");
    EXPECT_FALSE(it.Next(&name, nullptr));
}

TEST_F(DiskFileTest, GetFullPathIsLexicalAndAbsolute)
{
    // Relative names are joined to the current folder, which is the sandbox. "." and ".." are
    // removed by text alone, backslashes become slashes, and repeated and trailing slashes are
    // dropped. An empty name stays empty rather than naming the current folder.
    const std::string root = std::filesystem::current_path().string();
    EXPECT_EQ(std::string(GetFullPath(TString("a/./b/../c.txt")).CStr()), root + "/a/c.txt");
    EXPECT_EQ(std::string(GetFullPath(TString("/x//y/")).CStr()), "/x/y");
    EXPECT_EQ(std::string(GetFullPath(TString("a\\b")).CStr()), root + "/a/b");
    EXPECT_EQ(GetFullPath(TString("")).Length(), 0);
}

} // namespace
