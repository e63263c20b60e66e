#pragma once
// The score file "user:hiscore.dat": the local data as an XML text
// (a declaration, then "user", "score" and "medals" elements with no common
// root) enciphered with the engine's string cipher in binary form, its
// terminating NUL included, followed by the 8-byte enciphered checksum of
// the enciphered text.

#include "core/services/scores/hiscoredata.h"

#include <cstdint>
#include <string>

class TStringCipher;

constexpr const char* kHiscoreFileName = "user:hiscore.dat";

// Each byte i XORed into byte lane i mod 4 of the value (lane 0 the least
// significant); 0 for a length below 1.
int32_t HiscoreChecksum(int length, const unsigned char* data);

// The plain document of the local data.
TString BuildHiscoreDocument(const HiscoreLocalData& data);
// Reads a plain document into `data` (which the caller has emptied).
void ReadHiscoreDocument(const char* text, HiscoreLocalData& data);

// The file's bytes for a document; empty when the cipher fails.
std::string EncipherHiscoreFile(TStringCipher& cipher, const TString& document);
// The document of a file's bytes. False for a file of 8 bytes or fewer and
// for one whose checksum does not match (which also logs); the text is
// always terminated, whatever the deciphered bytes hold.
bool DecipherHiscoreFile(TStringCipher& cipher, const std::string& file, std::string& document);
