// Seeds of the foundation's parsers, written by the foundation's writers.
#include "tests/fuzz/platform/fuzzkeys.h"
#include "tests/fuzz/seeds/seedwriter.h"

#include "core/os/system/commandline.h"
#include "core/platform/base64.h"
#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"
#include "core/platform/stringcipher.h"
#include "core/platform/xmlnode.h"
#include "core/platform/zxml.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hmfuzz {
namespace {

// Serializes the node with its own writer and copies the text into a std::string.
std::string Text(TXmlNode& node)
{
    return node.ToString().CStr();
}

// The documents the XML seeds are made of: the display settings as the
// renderer writes them, a nested document with attributes, entities and a
// comment, and the game's own settings file.
std::vector<std::pair<std::string, std::string>> Documents(const TSeeds& seeds)
{
    std::vector<std::pair<std::string, std::string>> documents;
    TXmlNode display("Settings");
    display.SetAttributeInt("LowMemoryVideo", 1);
    // The "display" document is one element with one integer attribute.
    documents.emplace_back("display", Text(display));

    TXmlNode animation("Animation");
    // The name, the text and the "!--" child carry &, <, > and quotes, so they test how the writer
    // escapes characters and how the reader handles a comment-shaped element.
    animation.SetAttribute("name", "moth & flame");
    animation.SetAttributeInt("frames", 12);
    TXmlNode* frame = animation.AddChild("Frame");
    frame->SetAttribute("image", "demo/moth.jpg");
    frame->AppendText(TString("wings <up> \"and\" down"), 22);
    animation.AddChild("!-- a comment --");
    documents.emplace_back("nested", "<?xml version=\"1.0\"?>\n" + Text(animation));

    // Taken as stored in the repository; if the file cannot be read, this document is empty.
    const TBytes settings = seeds.Repository("assets/settings.xml");
    documents.emplace_back("settings", std::string(settings.begin(), settings.end()));
    return documents;
}

std::string Workbook()
{
    TXmlNode workbook("Workbook");
    TXmlNode* table = workbook.AddChild("Worksheet")->AddChild("Table");
    // Each row becomes Row/Cell/Data with a key and a text. The texts mix numbered placeholders
    // (%1%), an escaped percent (%%), a non-numeric one (%a%) and a text that is only a
    // placeholder.
    const char* rows[][2] = {{"a", "Hello %1%, 100%% sure"},
                             {"b", "Twice: %a% and %2%"},
                             {"title", "Hollowmere"},
                             {"FLASH_1", "Play"},
                             {"flash1_2", "%3%"}};
    for (const auto& row : rows) {
        TXmlNode* cells = table->AddChild("Row");
        for (const char* text : row)
            cells->AddChild("Cell")->AddChild("Data")->AppendText(TString(text), int(std::strlen(text)));
    }
    return "<?xml version=\"1.0\"?>\n" + Text(workbook);
}

// Little-endian, like every 32-bit field of the pack.
void Put32(TBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A pack in the documented layout: directory first, data after it.
TBytes Pack(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Layout: "QZPK", a 32-bit entry count, then for each entry a one-byte name length, the name,
    // a 32-bit offset and a 32-bit size, then all the data. Offsets count from the start of the
    // pack, so the full directory size is summed before any offset is written.
    TBytes directory{'Q', 'Z', 'P', 'K'};
    Put32(directory, uint32_t(entries.size()));
    size_t directorySize = directory.size();
    for (const auto& [name, data] : entries)
        directorySize += 1 + name.size() + 8;
    TBytes contents;
    for (const auto& [name, data] : entries) {
        directory.push_back(uint8_t(name.size()));
        directory.insert(directory.end(), name.begin(), name.end());
        Put32(directory, uint32_t(directorySize + contents.size()));
        Put32(directory, uint32_t(data.size()));
        contents.insert(contents.end(), data.begin(), data.end());
    }
    directory.insert(directory.end(), contents.begin(), contents.end());
    return directory;
}

} // namespace

void WriteXmlSeeds(TSeeds& seeds)
{
    // The XML target gets each document both plain and as zxml, under the same names the zxml
    // target uses.
    for (const auto& [name, text] : Documents(seeds)) {
        seeds.Add(name + ".xml", text);
        seeds.Add(name + ".zxml", MakeZxml(text));
    }
}

void WriteZxmlSeeds(TSeeds& seeds)
{
    for (const auto& [name, text] : Documents(seeds))
        seeds.Add(name + ".zxml", MakeZxml(text));
    seeds.Add("empty.zxml", MakeZxml(""));
}

void WriteStringTableSeeds(TSeeds& seeds)
{
    const std::string workbook = Workbook();
    seeds.Add("strings.xml", workbook);
    seeds.Add("strings.zxml", MakeZxml(workbook));
}

void WritePackSeeds(TSeeds& seeds)
{
    seeds.Add("two.qzp", Pack({{"scripts/a.lua", "return 1"}, {"demo/Tile.txt", "tile"}}));
    seeds.Add("empty-entry.qzp", Pack({{"x", ""}}));
    seeds.Add("none.qzp", Pack({}));
}

void WriteCipherSeeds(TSeeds& seeds)
{
    TStringCipher cipher{TString(kFuzzCipherKey)};
    for (const char* text : {"", "7", "a preference value that spans blocks"}) {
        const std::string plain(text);
        for (bool base64 : {false, true}) {
            // Encrypt is called twice. With no output buffer it returns the size needed; a result
            // of 0 or less skips that case. The second call returns 0 on success, and
            // GetLastLength gives the bytes actually written, which can be fewer than needed.
            const int needed = cipher.Encrypt(plain.data(), int(plain.size()), nullptr, 0, base64);
            if (needed <= 0)
                continue;
            TBytes out(static_cast<size_t>(needed));
            if (cipher.Encrypt(plain.data(), int(plain.size()), out.data(), needed, base64) == 0) {
                out.resize(size_t(cipher.GetLastLength()));
                if (base64 && !out.empty())
                    out.pop_back(); // the terminator
                // Seeds are named by form and plain length: binary-0, text-1, ..., up to 36 for
                // the sentence, which is long enough to cover more than one block.
                seeds.Add(std::string(base64 ? "text-" : "binary-") + std::to_string(plain.size()), out);
            }
        }
    }
    seeds.Add("string", std::string(cipher.EncryptString(TString("player one")).CStr()));
}

void WriteBase64Seeds(TSeeds& seeds)
{
    // The last text has a NUL inside it, so it is built with an explicit length of 9; the C-string
    // form would stop at the NUL.
    const std::string texts[] = {"", "H", "Ho", "Hol", "Hollowmere", std::string("\xff\x00\x80 bytes", 9)};
    int index = 0;
    for (const std::string& text : texts) {
        // The whole buffer from Base64EncodedLength is kept as the seed, exactly as Base64Encode
        // leaves it.
        std::string out(Base64EncodedLength(text.size()), '\0');
        Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
        seeds.Add("encoded-" + std::to_string(index++), out);
    }
}

void WritePrefsDbSeeds(TSeeds& seeds)
{
    // The key and install settings are set before the database is created. SettingsMap is cleared
    // at the end, so later writers in the same run do not see them.
    SetSetting(TString("encryptionkey"), TString(kFuzzCipherKey));
    SetSetting(TString("installkey"), TString("/opt/hollowmere"));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hmfuzzseeds";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "prefsdb.dat";
    // Any old file is removed first so the seed holds only the records written below.
    std::filesystem::remove(path);
    {
        // The inner block ends the database object's life before its file is read back. The calls
        // vary the third and fourth arguments and set "name" twice with different third arguments.
        TPrefsDB prefs(true, TString(path.c_str()));
        prefs.SetString(TString("name"), TString("Ada"), 0, false);
        prefs.SetInt(TString("level"), 3, 0, false);
        prefs.SetString(TString("name"), TString("Brin"), 1, false);
        prefs.SetInt(TString("volume"), 80, -1, true);
    }
    std::ifstream in(path, std::ios::binary);
    seeds.Add("prefsdb.dat", TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // The whole temporary folder goes, not just the file.
    std::filesystem::remove_all(folder);
    SettingsMap().clear();
}

void WriteCommandLineSeeds(TSeeds& seeds)
{
    // Arguments as the program receives them, NUL-separated; the target
    // joins them as the program does.
    const std::vector<std::vector<std::string>> lines = {
        {"--multiple", "--cheat", "1234", "-wd=/my games/x"},
        {"-wnd=1f", "-pq=1", "-url=http://example.org/get", "options=a=1&b=2", "-x"},
        {"-zylom", "-msn", "-aol", "--axtest", "-host=/usr/bin/browser", "--stringtest", "-com_interval",
         "30"},
        {"options=volume=80", "fullscreen=0"},
    };
    int index = 0;
    for (const auto& line : lines) {
        std::string joined;
        for (const std::string& argument : line) {
            // Arguments are joined with a NUL between them and none after the last, so {"-x", "1"}
            // becomes "-x\01" in 4 bytes.
            if (!joined.empty())
                joined.push_back('\0');
            joined += argument;
        }
        seeds.Add("args-" + std::to_string(index++), joined);
    }
}

} // namespace hmfuzz
