// Seeds of the asset readers: animation descriptions (".anm" in the
// documented layout, the repository's XML animations), the fonts the build
// converts (and a small font cut from one), the repository's particle
// scripts, small layered PSD scenes written as the scene generator writes
// them, marked-up texts, and short sounds from the game's Ogg encoder.
#include "tests/fuzz/seeds/seedwriter.h"

#include "oggencoder.h"

#include <Magick++.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <utility>

namespace hmfuzz {
namespace {

// Low byte first, so 0x01020304 goes out as 04 03 02 01.
void Put32(TBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The float's raw bit pattern, copied rather than cast so no conversion happens, then written
// little-endian like any 32-bit value.
void PutFloat(TBytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, bits);
}

// A 32-bit length and then the characters, with no terminating NUL.
void PutString(TBytes& out, const std::string& text)
{
    Put32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Copies exactly four bytes, so `tag` must have at least four characters.
void PutTag(TBytes& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// An ".anm" of `frames` frames (each with `anchors` anchors), with a
// script when `script` is not empty.
TBytes Anm(int version, int frames, int anchors, const std::string& script)
{
    // The layout runs: "ANIM", a zero word, the version, two names, then "IMGN" and four words.
    // Version 1 alone adds four floats here, and only versions above 1 add a float to each frame.
    TBytes out;
    PutTag(out, "ANIM");
    Put32(out, 0);
    Put32(out, uint32_t(version));
    PutString(out, "walk");
    PutString(out, "walk.psd");
    PutTag(out, "IMGN");
    for (uint32_t v : {3u, 4u, 64u, 32u})
        Put32(out, v);
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            PutFloat(out, 9);
    PutString(out, "walk.png");
    // Only an odd frame count gets a mask name: "v1.anm" (2 frames) has an empty one,
    // "v2script.anm" (3 frames) has "walk_mask.png".
    PutString(out, frames % 2 ? "walk_mask.png" : "");
    PutTag(out, "FRMS");
    Put32(out, uint32_t(frames));
    for (int f = 0; f < frames; ++f) {
        // Six words per frame, with the third moving 16 per frame: frame 2 writes 4, 8, 32, 0, 16,
        // 32, then 0.7 when the version is above 1.
        for (int v : {4, 8, 16 * f, 0, 16, 32})
            Put32(out, uint32_t(v));
        if (version > 1)
            PutFloat(out, 0.5f + 0.1f * float(f));
        // Frame 1 alone gets 1 as its first transform value; every other frame gets -10000000.
        const float transform[6] = {f == 1 ? 1.0f : -10000000.0f, 0, 0, 1, 3, 0};
        for (float v : transform)
            PutFloat(out, v);
        PutString(out, "frame" + std::to_string(f));
        Put32(out, uint32_t(anchors));
        for (int a = 0; a < anchors; ++a) {
            Put32(out, uint32_t(a));
            Put32(out, uint32_t(2 * a));
            PutString(out, "hand");
        }
    }
    if (!script.empty()) {
        PutTag(out, "SCRP");
        PutString(out, script);
    }
    return out;
}

// No bounds check: callers must keep `at + 1` (or `at + 3` for Le32) inside `b`.
uint16_t Le16(const TBytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t Le32(const TBytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The glyphs of `codes` cut from an "MVC4" image into a font of their own.
TBytes CutFont(const TBytes& font, std::initializer_list<uint32_t> codes)
{
    // The cut keeps the 12-byte header and patches the glyph count at bytes 4 and 5. Records are
    // 18 bytes from offset 12: a 32-bit code first, then more data, with the outline's offset at
    // byte 14. A source that is too short or lacks "MVC4" yields an empty font.
    if (font.size() < 12 || std::memcmp(font.data(), "MVC4", 4) != 0)
        return {};
    const size_t count = Le16(font, 4);
    std::vector<size_t> records;
    // Stops at the first record that would run past the file's end. Records keep the source's
    // order, not the order of `codes`.
    for (size_t i = 0; i < count && 12 + 18 * (i + 1) <= font.size(); ++i)
        for (uint32_t code : codes)
            if (Le32(font, 12 + 18 * i) == code)
                records.push_back(12 + 18 * i);
    TBytes out(font.begin(), font.begin() + 12);
    out[4] = uint8_t(records.size());
    out[5] = uint8_t(records.size() >> 8);
    TBytes outlines;
    // Outlines are packed right after the kept records, so offsets are rebased: with six records
    // kept they start at 12 + 18 × 6 = 120.
    const size_t base = 12 + 18 * records.size();
    for (size_t record : records) {
        out.insert(out.end(), font.begin() + long(record), font.begin() + long(record) + 14);
        Put32(out, uint32_t(base + outlines.size()));
        // The outline up to its end command.
        for (size_t at = Le32(font, record + 14); at < font.size();) {
            const uint8_t command = font[at];
            static constexpr int kOperands[] = {-1, 0, 1, 1, 4, 4, 8, 3, 0};
            const int operands = command < 9 ? kOperands[command] : -1;
            const size_t end = at + 1 + size_t(std::max(operands, 0));
            // Clamped to the file's end, so a truncated outline is copied only as far as it goes.
            outlines.insert(outlines.end(), font.begin() + long(at), font.begin() + long(std::min(end, font.size())));
            if (operands < 0 || command == 8)
                break;
            at = end;
        }
    }
    out.insert(out.end(), outlines.begin(), outlines.end());
    return out;
}

// A small layered PSD: the composite, then labelled layers placed on the
// page, written by the image library as the scene generator writes scenes.
TBytes Psd(size_t width, size_t height, int layers, bool withAlpha)
{
    // The composite comes first in the list, then half-size layers. Any library exception gives an
    // empty seed instead of stopping the writer.
    try {
        std::list<Magick::Image> images;
        Magick::Image composite(Magick::Geometry(width, height), Magick::Color("#406080"));
        images.push_back(composite);
        for (int i = 0; i < layers; ++i) {
            // Odd layers get an eight-digit colour carrying alpha; even layers get an opaque one.
            Magick::Image layer(Magick::Geometry(width / 2, height / 2), Magick::Color(i % 2 ? "#ff000080" : "#00ff00"));
            if (withAlpha)
                layer.matte(true);
            layer.label("pick-thing" + std::to_string(i));
            // Layer i is offset by (3i, 2i) on the page, so layer 2 sits at (6, 4).
            layer.page(Magick::Geometry(width / 2, height / 2, ssize_t(i * 3), ssize_t(i * 2)));
            images.push_back(layer);
        }
        // Through a file, as the scene generator writes (the library's
        // blob writer keeps its buffer).
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "hmfuzzseed.psd";
        // The last argument asks for all images joined into one file.
        Magick::writeImages(images.begin(), images.end(), "psd:" + path.string(), true);
        std::ifstream in(path, std::ios::binary);
        TBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(path);
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

TBytes Tone(int channels, int rate, float seconds, float frequency, uint32_t serial)
{
    // Samples are interleaved. Dividing the index by `channels` gives the frame, so every channel
    // of a frame holds the same value. Tone(1, 22050, 0.25) gives 5512 samples; Tone(2, 44100,
    // 0.1) gives 4410 frames, which is 8820 samples.
    std::vector<float> samples(size_t(float(rate) * seconds) * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(float(i / size_t(channels)) * frequency * 6.2831853f / float(rate));
    return soundgen::EncodeOggVorbis(samples, channels, rate, 0.1f, serial);
}

} // namespace

void WriteAnmSeeds(TSeeds& seeds)
{
    // Version 1 with two frames and no anchors, version 2 with a script and two anchors on each of
    // three frames, and a file with no frames at all.
    seeds.Add("v1.anm", Anm(1, 2, 0, ""));
    seeds.Add("v2script.anm", Anm(2, 3, 2, "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n"));
    seeds.Add("noframes.anm", Anm(2, 0, 0, ""));
}

void WriteAnimXmlSeeds(TSeeds& seeds)
{
    // Each repository file is stored under its bare file name.
    for (const char* file : {"assets/diff/circle.xml", "assets/demo/wisp.xml", "assets/memory/keys/unlock1.xml"})
        seeds.Add(std::filesystem::path(file).filename().string(), seeds.Repository(file));
    seeds.Add("xform.xml", R"(<sequence name="door" source="door.psd">
  <img name="door.png" mask="door_mask.png" regx="9" regy="9" w="64" h="32"/>
  <framelist>
    <frame name="a" x="0" y="0" w="16" h="20"/>
    <frame name="b" x="16" y="0" w="16" h="20" regx="5" regy="7" xform="1 0 0 1 10 0" alpha="0.5">
      <anchor name="knob" x="3" y="4"/>
    </frame>
    <frame name="c" x="32" y="0" w="24" h="30" xform="2 0.5"/>
  </framelist>
  <script luascript="function DoAnim() delay(60); frames{1,2,3}; end"/>
</sequence>)");
}

void WriteMvecSeeds(TSeeds& seeds)
{
    // The default font is added whole and also cut down to a space, '.', 'W', 'g', 'O' and U+2014.
    const TBytes sans = seeds.Generated("fonts/default.mvec");
    seeds.Add("default.mvec", sans);
    seeds.Add("clarendon.mvec", seeds.Generated("fonts/clarendon.mvec"));
    seeds.Add("small.mvec", CutFont(sans, {32, '.', 'W', 'g', 'O', 0x2014}));
}

void WriteParticleSeeds(TSeeds& seeds)
{
    // Only files directly in assets/fx are added, not those in folders below it.
    for (const auto& entry : std::filesystem::directory_iterator(seeds.GetRepository() / "assets/fx"))
        if (entry.path().extension() == ".lua")
            seeds.Add(entry.path().filename().string(),
                      seeds.Repository("assets/fx/" + entry.path().filename().string()));
    // Garbage whose finalizers fail, made as the script loads and at every
    // update, collected inside the script and at the state's close.
    seeds.Add("litter.lua", R"(
function Litter(n)
  if n > 0 then
    getmetatable(newproxy(true)).__gc = function() error("litter") end
    Litter(n - 1)
  end
end
SetNumParticles(8)
Litter(50)
function Update(seconds)
  Litter(100)
  collectgarbage()
  CreateParticles(1)
end
)");
}

void WritePsdSeeds(TSeeds& seeds)
{
    // Must run before any Psd call.
    Magick::InitializeMagick(nullptr);
    // Three layers with alpha, one layer without, and a composite with no layers.
    seeds.Add("scene.psd", Psd(64, 48, 3, true));
    seeds.Add("opaque.psd", Psd(32, 32, 1, false));
    seeds.Add("flat.psd", Psd(16, 8, 0, false));
}

void WriteTextLayoutSeeds(TSeeds& seeds)
{
    // Flags, base size, text.
    const std::pair<uint8_t, const char*> texts[] = {
        {0, "Plain words that break into lines at their blanks, some of them long enough to wrap."},
        {1, "<center>centred</center><left>left</left><right>right</right>\nnew line"},
        {2, "<font size=\"32\" color=\"#FF8000\" face=\"__DEFAULT\">big</font>small<font color='#00FF0080'>x</font>"},
        {0, "<b>bold</b> <i>italic</i> <u>under</u> <outline color=\"#000000\" size=\"2\">out</outline>"},
        {0, "<a id=\"link1\" color=\"#0000FF\">a link</a> then <cursor> and <tab pos=\"120\">tabbed<br pad=\"6\">"},
        {4, "soft\xC2\xADhyphen\xC2\xAD" "ated words \\<escaped\\\\ \xE2\x80\x94 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
    };
    int n = 0;
    for (const auto& [flags, text] : texts) {
        // A seed is the flags byte, a base size byte rising by 4 per text (12 for the first, 32
        // for the sixth), and then the text.
        TBytes bytes{flags, uint8_t(12 + 4 * n)};
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        seeds.Add("text" + std::to_string(n++), bytes);
    }
}

void WriteOggSeeds(TSeeds& seeds)
{
    // The first byte is the mode. Modes 0 and 2 carry the mono tone and mode 1 the stereo one; the
    // distinct serials keep the two streams apart.
    const TBytes tones[] = {Tone(1, 22050, 0.25f, 440, 1), Tone(2, 44100, 0.1f, 660, 2)};
    for (uint8_t mode = 0; mode < 3; ++mode) {
        TBytes bytes{mode};
        const TBytes& tone = tones[mode % 2];
        bytes.insert(bytes.end(), tone.begin(), tone.end());
        seeds.Add("tone" + std::to_string(mode) + ".ogg", bytes);
    }
}

} // namespace hmfuzz
