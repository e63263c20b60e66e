#pragma once
// The game's sounds: each file's name under the assets folder and how it is
// made. Music is stereo; effects are mono; all are 44100 Hz Ogg Vorbis.

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

struct TSoundFile {
    std::string name; // "audio/sfx/find.ogg"
    std::vector<uint8_t> (*make)();
};

const std::vector<TSoundFile>& Catalogue();

} // namespace soundgen
