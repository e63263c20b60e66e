#pragma once
// The few instruments the game's sounds are made of, rendered into float
// buffers at 44100 Hz. Everything is deterministic: noise comes from a
// seeded generator of our own, so a build always makes the same samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 44100;

// A mono or interleaved stereo float buffer.
struct TBuffer {
    int channels = 1;
    std::vector<float> samples;

    TBuffer(int channelCount, double seconds);
    size_t Frames() const { return samples.size() / size_t(channels); }
    // Adds `mono` from `at` seconds on, at `gain`, placed by `pan`
    // (-1 left .. 1 right; ignored for mono buffers).
    void Mix(const std::vector<float>& mono, double at, float gain, float pan = 0.0f);
    // Scales so the loudest sample reaches `peak`.
    void Normalize(float peak);
};

// A small generator for noise and jitter (xorshift32).
class TNoise {
public:
    explicit TNoise(uint32_t seed) : mState(seed ? seed : 1) {}
    // -1..1
    float Next();

private:
    uint32_t mState;
};

// Frequency of a MIDI note (69 = A4 = 440 Hz).
double NoteHz(int note);

// An exponentially decaying tone of a few sine partials (a bell, a chime
// or, with few partials, a soft pluck). `ratios` and `levels` pair up.
std::vector<float> Bell(double hz, double seconds, double decay, const std::vector<double>& ratios,
                        const std::vector<double>& levels);
// Two-operator FM: a carrier at `hz` whose phase a modulator at
// `hz * ratio` moves by `index` (decaying with the amplitude).
std::vector<float> FmTone(double hz, double seconds, double ratio, double index, double attack, double decay);
// A note of several slightly detuned, softly filtered saw waves that swells
// in over `attack` and fades over `release` (a pad or a string section).
std::vector<float> Pad(double hz, double seconds, double attack, double release, double brightness);
// A tone whose pitch glides from `fromHz` to `toHz`; `shape` 0 is a sine,
// 1 a rounded square.
std::vector<float> Glide(double fromHz, double toHz, double seconds, double shape, double attack,
                         double decay);
// Noise through a resonant band-pass sweeping from `fromHz` to `toHz`.
std::vector<float> NoiseSweep(uint32_t seed, double fromHz, double toHz, double q, double seconds,
                              double attack, double decay);
// A plucked string (Karplus-Strong), damped by `damping` (0..1).
std::vector<float> Pluck(uint32_t seed, double hz, double seconds, double damping);

// A small room: comb and all-pass filters per channel, mixed in at `wet`.
void Reverb(TBuffer& buffer, float wet, float roomSize);

} // namespace soundgen
