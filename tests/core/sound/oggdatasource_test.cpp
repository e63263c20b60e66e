// The Ogg Vorbis source and the source registry, over files made here:
// loose files, pack entries and memory blocks decode alike, short sounds
// go to memory, names find their ".ogg", positions interleave, and damaged
// files end cleanly.

#include "core/platform/file.h"
#include "core/platform/settings.h"
#include "core/sound/sources/oggdatasource.h"
#include "core/sound/streamspooler.h"
#include "soundtestsupport.h"
#include "tests/core/platform/filetestutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using hmtest::Tone;
using hmtest::TRecordingCallBack;
using hmtest::TSoundTest;
namespace fs = std::filesystem;

// Reads the whole source from byte 0 in pieces of `chunk`, keeping only the bytes each read
// returns, and stops at the first read shorter than asked. A size that is an exact multiple of
// `chunk` therefore ends on an extra read that returns 0. For the 3 s stereo tone (529200 bytes)
// and the default chunk, eight full reads give 524288 bytes, and a ninth returns 4912 and ends the
// loop.
std::vector<uint8_t> ReadAll(TSoundDataSource& source, uint32_t chunk = 65536)
{
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> buffer(chunk);
    for (uint32_t position = 0;;) {
        const uint32_t got = source.Read(buffer.data(), position, chunk);
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + got);
        position += got;
        if (got < chunk)
            return pcm;
    }
}

// Each test gets a fresh temporary root with an assets folder and runs with that root as its
// working directory, with the file system and settings reset first; TearDown undoes these in
// reverse order and deletes the root.
class OggSource : public TSoundTest {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "hmoggXXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place, so after this call `pattern` names
        // the created directory.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        mOldCwd = fs::current_path();
        fs::create_directories(mRoot / "assets");
        fs::current_path(mRoot);
        hmtest::ResetFileSystem();
        SettingsMap().clear();
        RegisterOggDataSource();
        TSoundTest::SetUp();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the test's files still exist; remove_all
        // takes an error_code so that a failed delete does not throw.
        TSoundTest::TearDown();
        hmtest::ResetFileSystem();
        SettingsMap().clear();
        fs::current_path(mOldCwd);
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    // Writing alone is not enough: the file system is reset and reinitialised after every write so
    // that later lookups see the new file.
    void Write(const std::string& name, const std::string& bytes)
    {
        hmtest::WriteFile(mRoot / "assets" / name, bytes);
        hmtest::ResetFileSystem();
        InitFileSystem();
    }

    fs::path mRoot;
    fs::path mOldCwd;
};

TEST_F(OggSource, LooseFilesPacksAndMemoryBlocksDecodeAlike)
{
    const std::string& file = Tone(3.0, 2);
    // Written without Write, so the pack only becomes visible through the reinitialisation done by
    // the Write call below.
    hmtest::WriteFile(mRoot / "assets" / "sounds.qzp",
                      hmtest::TPackBuilder().Add("packed/tone.ogg", file).Build());
    Write("sounds/tone.ogg", file);
    RegisterMemoryFile("mem/tone.ogg", file.data(), file.size());

    // A decoder opened straight from memory gives the reference PCM that every name and mode below
    // must match byte for byte.
    TOggDataSource reference;
    ASSERT_TRUE(reference.OpenMemory(std::vector<uint8_t>(file.begin(), file.end())));
    EXPECT_EQ(reference.GetRate(), 44100);
    EXPECT_EQ(reference.GetChannels(), 2);
    EXPECT_NEAR(reference.GetDuration(), 3.0f, 0.01f);
    // 3 s × 44100 frames × 2 channels × 2 bytes = 529200 bytes.
    EXPECT_EQ(reference.GetSize(), 3u * 44100 * 4);
    const std::vector<uint8_t> pcm = ReadAll(reference);
    ASSERT_EQ(pcm.size(), reference.GetSize());
    // It is the tone: 440 rises through zero 1320 times on the left in 3 s.
    int rises = 0;
    int16_t last = 0;
    // Four bytes are one stereo frame; the left sample is its first two bytes, little-endian.
    for (size_t i = 0; i + 1 < pcm.size(); i += 4) {
        const int16_t left = int16_t(pcm[i] | (pcm[i + 1] << 8));
        rises += last < 0 && left >= 0;
        last = left;
    }
    EXPECT_NEAR(rises, 1320, 3);

    for (const char* name : {"sounds/tone.ogg", "packed/tone.ogg", "mem/tone.ogg"})
        for (bool stream : {true, false}) {
            std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(name, stream);
            ASSERT_NE(source, nullptr) << name;
            // A chunk of 10000 instead of the default makes the reads fall on other boundaries
            // than the reference's.
            EXPECT_EQ(ReadAll(*source, 10000), pcm) << name << " stream " << stream;
        }
}

// The 1 s tone becomes a decoded TMemDataSource when not streamed, and the 3 s tone stays an Ogg
// source until the keepogguncompressed setting is "1". A streamed request gives an Ogg source in
// every case shown.
TEST_F(OggSource, ShortSoundsAreDecodedIntoMemoryUnlessStreamed)
{
    Write("short.ogg", Tone(1.0, 2));
    Write("long.ogg", Tone(3.0, 2));
    EXPECT_NE(dynamic_cast<TMemDataSource*>(CreateSoundDataSource("short.ogg", false).get()), nullptr);
    EXPECT_NE(dynamic_cast<TOggDataSource*>(CreateSoundDataSource("short.ogg", true).get()), nullptr);
    EXPECT_NE(dynamic_cast<TOggDataSource*>(CreateSoundDataSource("long.ogg", false).get()), nullptr);
    SetSetting("keepogguncompressed", "1");
    EXPECT_NE(dynamic_cast<TMemDataSource*>(CreateSoundDataSource("long.ogg", false).get()), nullptr);
    EXPECT_NE(dynamic_cast<TOggDataSource*>(CreateSoundDataSource("long.ogg", true).get()), nullptr);
}

TEST_F(OggSource, NamesFindTheirOggAndOtherFilesAreRefused)
{
    hmtest::TLogCapture log;
    Write("sounds/bell.ogg", Tone(1.0, 1));
    // Five thousand 'x' bytes under an .ogg name: found by name, but not Ogg data.
    Write("sounds/noise.ogg", std::string(5000, 'x'));
    // Real Ogg data under a .spx name, so only the extension can refuse it.
    Write("sounds/voice.spx", Tone(1.0, 1));

    // No extension: the registry finds "bell.ogg", and the source opens it.
    std::shared_ptr<TSoundDataSource> bell = CreateSoundDataSource("sounds/bell", true);
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->GetChannels(), 1);
    TOggDataSource direct;
    EXPECT_TRUE(direct.Open("sounds/bell", false));

    EXPECT_FALSE(direct.Open("sounds/missing", true));
    EXPECT_FALSE(log.Has("OGG file could not be opened")) << "a missing file is not logged";
    EXPECT_EQ(CreateSoundDataSource("sounds/missing.ogg", false), nullptr);
    // A file that exists but is not Ogg also yields no source.
    EXPECT_EQ(CreateSoundDataSource("sounds/noise.ogg", false), nullptr);
    EXPECT_TRUE(log.Has("OGG file could not be opened"));

    // Only "ogg" is registered: a Speex name finds nothing.
    EXPECT_EQ(TSound::Get("sounds/voice.spx", true, -1), nullptr);
    EXPECT_TRUE(log.Has("TSound::Get: No valid sound file found: sounds/voice.spx"));
}

// Two spoolers read the one shared source in turn, one from byte 0 and one from 1.5 s (264600
// bytes), in 20 fills of 4000 bytes each. The source is therefore asked for far-apart positions
// one after the other, and each fill must still equal the reference at that spooler's own
// position.
TEST_F(OggSource, SpoolersAtDifferentPlacesShareOneStreamedSource)
{
    const std::string& file = Tone(3.0, 2);
    Write("tone.ogg", file);
    TOggDataSource reference;
    ASSERT_TRUE(reference.OpenMemory(std::vector<uint8_t>(file.begin(), file.end())));
    const std::vector<uint8_t> pcm = ReadAll(reference);

    std::shared_ptr<TSoundDataSource> shared = CreateSoundDataSource("tone.ogg", true);
    ASSERT_NE(shared, nullptr);
    TStreamSpooler early(shared);
    TStreamSpooler late(shared);
    late.SetPosition(1.5f);
    std::vector<uint8_t> bytes(4000);
    uint32_t written = 0;
    for (int round = 0; round < 20; ++round) {
        const uint32_t earlyAt = early.GetPosition();
        ASSERT_TRUE(early.Fill(4000, bytes.data(), written, false));
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), pcm.begin() + earlyAt)) << round;
        const uint32_t lateAt = late.GetPosition();
        ASSERT_TRUE(late.Fill(4000, bytes.data(), written, false));
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), pcm.begin() + lateAt)) << round;
    }
    // Reads that start or end inside a frame get exactly those bytes.
    for (const auto& [position, count] :
         {std::pair<uint32_t, uint32_t>{2, 7}, {4001, 3}, {10, 1}, {88201, 9999}}) {
        std::vector<uint8_t> part(count);
        ASSERT_EQ(shared->Read(part.data(), position, count), count);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), pcm.begin() + position)) << position;
    }
    // At the end nothing is read; from two bytes before it, only those two come back.
    EXPECT_EQ(shared->Read(bytes.data(), uint32_t(pcm.size()), 4), 0u);
    EXPECT_EQ(shared->Read(bytes.data(), uint32_t(pcm.size()) - 2, 4), 2u);
}

// Each damaged copy of the tone is written under its own name, opened both streamed and not,
// decoded, and then played through a sound until its completion callback is called.
TEST_F(OggSource, DamagedFilesEndCleanly)
{
    hmtest::TLogCapture log;
    const std::string& good = Tone(3.0, 2);
    // Flipped bytes late in the file break a page: decoding meets a hole.
    std::string flipped = good;
    for (size_t i = flipped.size() * 7 / 10; i < flipped.size() * 7 / 10 + 300; ++i)
        flipped[i] = char(~flipped[i]);
    std::string scattered = good;
    // XORs every 997th byte from a quarter of the way in, damaging many places across the rest of
    // the file.
    for (size_t i = scattered.size() / 4; i < scattered.size(); i += 997)
        scattered[i] = char(scattered[i] ^ 0x5A);
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
        bool whole; // all the claimed data decodes
    } cases[] = {
        {"truncated.ogg", good.substr(0, good.size() * 6 / 10), true, true},
        {"flipped.ogg", flipped, true, false},
        {"scattered.ogg", scattered, false, false},
        {"headeronly.ogg", good.substr(0, 200), false, false},
        {"empty.ogg", "", false, false},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        for (bool stream : {true, false}) {
            std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(c.name, stream);
            // Whether a source opens depends on the file and not on streaming; the scattered,
            // header-only and empty files are refused both ways.
            ASSERT_EQ(source != nullptr, c.opens) << c.name;
            if (!source)
                continue;
            const size_t decoded = ReadAll(*source, 8192).size();
            EXPECT_GT(decoded, 0u) << c.name;
            // `whole` says whether decoding reaches the size the source reports: the truncated
            // file still does, while the flipped one stops short.
            EXPECT_EQ(decoded == source->GetSize(), c.whole) << c.name;
        }
        std::shared_ptr<TSound> sound = TSound::Get(c.name, false, 1000);
        ASSERT_EQ(sound != nullptr, c.opens) << c.name;
        if (!sound)
            continue;
        TRecordingCallBack done;
        auto instance = sound->Play(false);
        ASSERT_NE(instance, nullptr);
        instance->SetSound(&done, nullptr);
        // Completion must arrive within 120 steps even when decoding ends early.
        EXPECT_TRUE(StepUntil([&] { return done.mCalls == 1; }, 120)) << c.name;
    }
    EXPECT_TRUE(log.Has("OGG file could not be opened"));
}

TEST(MemSource, ReadsWhatRemainsAndNothingPastTheEnd)
{
    TMemDataSource source(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 44100, 1, 0.0001f);
    std::vector<uint8_t> bytes(10, 0);
    // From byte 6 of 10 only 4 bytes remain (the values 7, 8, 9 and 10), so the first byte copied
    // is 7.
    EXPECT_EQ(source.Read(bytes.data(), 6, 10), 4u);
    EXPECT_EQ(bytes[0], 7);
    // A start at or past the end and a null buffer all read nothing.
    EXPECT_EQ(source.Read(bytes.data(), 10, 4), 0u);
    EXPECT_EQ(source.Read(bytes.data(), 1000, 4), 0u);
    EXPECT_EQ(source.Read(nullptr, 0, 4), 0u);
}

} // namespace
