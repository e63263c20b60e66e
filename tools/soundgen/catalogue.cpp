// The game's own sounds, composed here. Effects are short gestures built
// from bells, glides and filtered noise; the menu music is an eight-bar
// loop (D minor, 100 beats a minute) of a pad, a bass, an arpeggio and a
// bell melody in a small room, whose reverb tail is folded back into its
// start so the loop has no seam.

#include "catalogue.h"

#include "oggencoder.h"
#include "synth.h"

#include <algorithm>
#include <array>

namespace soundgen {
namespace {

// The peak levels each buffer is normalized to before encoding; music sits lower than effects.
constexpr float kEffectPeak = 0.7f;
constexpr float kMusicPeak = 0.5f;
constexpr float kEffectQuality = 0.4f;
constexpr float kMusicQuality = 0.3f;

// A serial per file keeps each encoding the same from build to build.
uint32_t SerialOf(const char* name)
{
    // XORs each byte into the hash and then multiplies, so a given name always maps to the same
    // serial.
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p; ++p)
        hash = (hash ^ uint8_t(*p)) * 16777619u;
    return hash;
}

// Normalizes in place, so the caller's buffer is changed and its loudest sample lands exactly at
// `peak`.
std::vector<uint8_t> Encode(TBuffer& buffer, float peak, float quality, const char* name)
{
    buffer.Normalize(peak);
    return EncodeOggVorbis(buffer.samples, buffer.channels, kRate, quality, SerialOf(name));
}

// Non-integer partial ratios give a struck-metal colour; the soft set below uses whole-number
// harmonics for a plainer tone.
const std::vector<double> kChimeRatios = {1.0, 2.76, 5.4, 8.93};
const std::vector<double> kChimeLevels = {1.0, 0.45, 0.25, 0.1};
const std::vector<double> kSoftRatios = {1.0, 2.0, 3.0};
const std::vector<double> kSoftLevels = {1.0, 0.3, 0.1};

std::vector<uint8_t> Find()
{
    TBuffer b(1, 0.9);
    // Two bells seven semitones apart, the second 70 ms later, over a rising noise sweep.
    b.Mix(Bell(NoteHz(88), 0.9, 0.35, kChimeRatios, kChimeLevels), 0.0, 0.6f);
    b.Mix(Bell(NoteHz(95), 0.8, 0.4, kChimeRatios, kChimeLevels), 0.07, 0.7f);
    b.Mix(NoiseSweep(11, 3000.0, 9000.0, 4.0, 0.3, 0.02, 0.08), 0.0, 0.25f);
    Reverb(b, 0.2f, 0.7f);
    return Encode(b, kEffectPeak, kEffectQuality, "find");
}

std::vector<uint8_t> Print()
{
    TBuffer b(1, 1.0);
    b.Mix(NoiseSweep(23, 600.0, 5000.0, 6.0, 0.6, 0.15, 0.2), 0.0, 0.8f);
    b.Mix(FmTone(NoteHz(57), 0.9, 2.0, 1.2, 0.05, 0.3), 0.1, 0.5f);
    b.Mix(Bell(NoteHz(81), 0.6, 0.25, kChimeRatios, kChimeLevels), 0.35, 0.35f);
    Reverb(b, 0.3f, 0.75f);
    return Encode(b, kEffectPeak, kEffectQuality, "print");
}

std::vector<uint8_t> Badge()
{
    TBuffer b(1, 1.5);
    const std::array<int, 4> notes = {72, 76, 79, 84};
    // Four notes 110 ms apart, each doubled by a bell an octave up. The last note rings longest
    // (1.3 s, decay 0.45); it starts at 0.33 s and so runs past the 1.5 s buffer, where Mix cuts
    // it.
    for (size_t i = 0; i < notes.size(); ++i) {
        const double at = 0.11 * double(i);
        const double length = i + 1 == notes.size() ? 1.3 : 0.5;
        b.Mix(FmTone(NoteHz(notes[i]), length, 1.0, 2.2, 0.01, i + 1 == notes.size() ? 0.45 : 0.18), at,
              0.5f);
        b.Mix(Bell(NoteHz(notes[i] + 12), length, 0.3, kChimeRatios, kChimeLevels), at, 0.2f);
    }
    Reverb(b, 0.25f, 0.8f);
    return Encode(b, kEffectPeak, kEffectQuality, "badge");
}

std::vector<uint8_t> Hint()
{
    TBuffer b(1, 1.2);
    TNoise jitter(37);
    for (int i = 0; i < 9; ++i) {
        // The notes step down two semitones each from 96, with a random nudge; gain falls from 0.4
        // to 0.16 at the ninth bell.
        const int note = 96 - i * 2 + int(jitter.Next() * 2.0f);
        b.Mix(Bell(NoteHz(note), 0.5, 0.12, kChimeRatios, kChimeLevels), 0.07 * i, 0.4f - 0.03f * float(i));
    }
    b.Mix(NoiseSweep(41, 8000.0, 2500.0, 3.0, 0.8, 0.1, 0.3), 0.0, 0.15f);
    Reverb(b, 0.35f, 0.8f);
    return Encode(b, kEffectPeak, kEffectQuality, "hint");
}

std::vector<uint8_t> Unlock()
{
    TBuffer b(1, 0.55);
    b.Mix(NoiseSweep(53, 5000.0, 4000.0, 8.0, 0.04, 0.001, 0.008), 0.0, 1.0f);
    b.Mix(NoiseSweep(59, 2500.0, 2000.0, 10.0, 0.05, 0.001, 0.01), 0.12, 0.9f);
    b.Mix(Glide(190.0, 150.0, 0.3, 0.2, 0.002, 0.06), 0.12, 0.7f);
    b.Mix(Bell(NoteHz(79), 0.35, 0.1, kChimeRatios, kChimeLevels), 0.14, 0.2f);
    Reverb(b, 0.15f, 0.6f);
    return Encode(b, kEffectPeak, kEffectQuality, "unlock");
}

std::vector<uint8_t> Fail()
{
    TBuffer b(1, 0.8);
    // Two descending glides about 3 Hz apart beat against each other.
    b.Mix(Glide(320.0, 115.0, 0.7, 0.8, 0.01, 0.35), 0.0, 0.6f);
    b.Mix(Glide(323.0, 117.0, 0.7, 0.8, 0.01, 0.35), 0.0, 0.4f);
    return Encode(b, kEffectPeak, kEffectQuality, "fail");
}

std::vector<uint8_t> DoorOpen()
{
    TBuffer b(1, 1.5);
    // A creak: a train of little knocks whose rate wanders, through a body.
    TNoise jitter(67);
    // Knocks start 12 ms apart; after each one the gap drifts by a random amount scaled by 2 ms
    // and is held to 7–20 ms, until 1.05 s.
    double at = 0.0;
    double period = 0.012;
    while (at < 1.05) {
        // Each knock's seed comes from its start time; knocks at least 7 ms apart differ by at
        // least 70 there, so every knock has its own noise.
        b.Mix(NoiseSweep(uint32_t(at * 10000.0) + 71, 900.0, 700.0, 12.0, 0.01, 0.0005, 0.003), at, 0.5f);
        period = std::clamp(period + double(jitter.Next()) * 0.002, 0.007, 0.02);
        at += period;
    }
    // At 1.05 s, when the creak ends, a low thud and a dull noise burst close the gesture.
    b.Mix(Glide(85.0, 60.0, 0.45, 0.3, 0.003, 0.12), 1.05, 0.9f);
    b.Mix(NoiseSweep(73, 400.0, 200.0, 2.0, 0.3, 0.002, 0.06), 1.05, 0.6f);
    Reverb(b, 0.25f, 0.7f);
    return Encode(b, kEffectPeak, kEffectQuality, "door_open");
}

std::vector<uint8_t> Correct()
{
    TBuffer b(1, 0.6);
    b.Mix(Bell(NoteHz(79), 0.4, 0.2, kSoftRatios, kSoftLevels), 0.0, 0.6f);
    b.Mix(Bell(NoteHz(86), 0.5, 0.25, kSoftRatios, kSoftLevels), 0.1, 0.7f);
    Reverb(b, 0.15f, 0.6f);
    return Encode(b, kEffectPeak, kEffectQuality, "correct");
}

std::vector<uint8_t> Wrong()
{
    TBuffer b(1, 0.6);
    // Each glide falls by one semitone, and the second, six semitones lower, starts 0.15 s later.
    b.Mix(Glide(NoteHz(63), NoteHz(62), 0.25, 0.6, 0.005, 0.12), 0.0, 0.6f);
    b.Mix(Glide(NoteHz(57), NoteHz(56), 0.35, 0.6, 0.005, 0.15), 0.15, 0.6f);
    return Encode(b, kEffectPeak, kEffectQuality, "wrong");
}

std::vector<uint8_t> SliderSquare()
{
    TBuffer b(1, 0.35);
    b.Mix(NoiseSweep(83, 1200.0, 2200.0, 2.5, 0.22, 0.03, 0.1), 0.0, 0.8f);
    b.Mix(Glide(140.0, 120.0, 0.1, 0.1, 0.002, 0.03), 0.22, 0.6f);
    return Encode(b, kEffectPeak, kEffectQuality, "slider_square");
}

std::vector<uint8_t> Typing(int variant)
{
    TBuffer b(1, 0.1);
    // `variant` must be 0 to 3, since it indexes the four names. Each step raises the body
    // resonance by 350 Hz (2450 Hz for variant 3) and shifts both noise seeds.
    const double body = 1400.0 + 350.0 * variant;
    b.Mix(NoiseSweep(uint32_t(97 + variant), 6000.0, 5000.0, 1.5, 0.006, 0.0003, 0.0015), 0.0, 0.7f);
    b.Mix(NoiseSweep(uint32_t(101 + variant), body, body * 0.9, 9.0, 0.06, 0.0005, 0.012), 0.002, 1.0f);
    b.Mix(Glide(180.0 + 15.0 * variant, 160.0, 0.05, 0.0, 0.001, 0.012), 0.004, 0.4f);
    const char* names[] = {"typing1", "typing2", "typing3", "typing4"};
    return Encode(b, 0.6f, kEffectQuality, names[variant]);
}

std::vector<uint8_t> ButtonClick()
{
    TBuffer b(1, 0.08);
    b.Mix(Glide(1300.0, 1100.0, 0.05, 0.0, 0.0005, 0.012), 0.0, 0.8f);
    b.Mix(NoiseSweep(107, 4000.0, 3000.0, 2.0, 0.01, 0.0003, 0.002), 0.0, 0.5f);
    return Encode(b, 0.6f, kEffectQuality, "click");
}

std::vector<uint8_t> ButtonRollover()
{
    TBuffer b(1, 0.15);
    b.Mix(Glide(880.0, 1000.0, 0.12, 0.0, 0.01, 0.04), 0.0, 1.0f);
    return Encode(b, 0.35f, kEffectQuality, "rollover");
}

// Four pad notes and a bass note, as note numbers for NoteHz, where 69 is 440 Hz.
struct TChord {
    std::array<int, 4> pad;
    int bass;
};

// D minor, B flat, F, C, D minor, G minor, B flat, A.
constexpr std::array<TChord, 8> kChords = {{
    {{50, 53, 57, 62}, 38},
    {{50, 53, 58, 62}, 34},
    {{48, 53, 57, 60}, 41},
    {{48, 52, 55, 60}, 36},
    {{50, 53, 57, 62}, 38},
    {{50, 55, 58, 62}, 43},
    {{50, 53, 58, 62}, 34},
    {{49, 52, 57, 61}, 33},
}};

struct TMelodyNote {
    int note;
    double beat; // from the start of the loop
    double beats;
};

// The beats tile the loop: the last note starts at beat 31 and lasts 1, ending at beat 32, the end
// of the eighth bar.
constexpr std::array<TMelodyNote, 15> kMelody = {{
    {81, 0, 2},
    {77, 2, 2},
    {74, 4, 3},
    {77, 7, 1},
    {72, 8, 2},
    {81, 10, 2},
    {79, 12, 4},
    {81, 16, 2},
    {86, 18, 2},
    {82, 20, 2},
    {79, 22, 2},
    {77, 24, 2},
    {74, 26, 2},
    {76, 28, 3},
    {73, 31, 1},
}};

std::vector<uint8_t> MainMenuMusic()
{
    // At 0.6 s a beat, a bar is 2.4 s, so the loop is 19.2 s and the buffer holds 3 s more for the
    // reverb tail.
    constexpr double kBeat = 0.6;
    constexpr double kBar = 4 * kBeat;
    constexpr double kTail = 3.0;
    const double loop = kBar * double(kChords.size());
    TBuffer b(2, loop + kTail);
    constexpr std::array<int, 8> kArpeggio = {0, 1, 2, 3, 2, 1, 2, 3};
    for (size_t bar = 0; bar < kChords.size(); ++bar) {
        const TChord& chord = kChords[bar];
        const double start = kBar * double(bar);
        // The four pad voices are panned from -0.6 to 0.6 in steps of 0.4, and each lasts 0.4 s
        // past its bar to overlap the next chord.
        for (size_t i = 0; i < chord.pad.size(); ++i)
            b.Mix(Pad(NoteHz(chord.pad[i]), kBar + 0.4, 0.5, 0.7, 0.55), start, 0.11f,
                  float(i) * 0.4f - 0.6f);
        // Bass falls on the first and third beat of each bar, each note 1.15 s long, just under
        // two beats.
        for (int beat : {0, 2})
            b.Mix(Glide(NoteHz(chord.bass), NoteHz(chord.bass), 1.15, 0.15, 0.01, 0.5), start + beat * kBeat,
                  0.4f);
        // Eight half-beat steps fill the bar; the index pattern walks up and down the pad chord an
        // octave higher, alternating left and right.
        for (size_t step = 0; step < kArpeggio.size(); ++step) {
            const int note = chord.pad[size_t(kArpeggio[step])] + 12;
            b.Mix(FmTone(NoteHz(note), 0.7, 3.5, 1.4, 0.004, 0.22), start + double(step) * kBeat / 2, 0.12f,
                  step % 2 == 0 ? -0.45f : 0.45f);
        }
    }
    // Bells ring 1.2 s past their written length and decay slower the longer the note; a two-beat
    // note lasts 2.4 s with decay 1.1. All sit slightly right of centre.
    for (const TMelodyNote& m : kMelody)
        b.Mix(Bell(NoteHz(m.note), m.beats * kBeat + 1.2, 0.7 + 0.2 * m.beats, kChimeRatios, kChimeLevels),
              m.beat * kBeat, 0.2f, 0.1f);
    Reverb(b, 0.3f, 0.82f);
    // What rings on past the loop's end sounds again at its start.
    const size_t loopFrames = size_t(loop * kRate + 0.5);
    // The samples are interleaved stereo, so frame offsets are doubled. Each sample past the loop
    // is added to the one a loop length earlier. This single fold covers the whole tail because 3
    // s is shorter than 19.2 s; a tail longer than the loop would land beyond it and be cut.
    for (size_t i = loopFrames * 2; i < b.samples.size(); ++i)
        b.samples[i - loopFrames * 2] += b.samples[i];
    b.samples.resize(loopFrames * 2);
    return Encode(b, kMusicPeak, kMusicQuality, "mainmenumusic");
}

} // namespace

const std::vector<TSoundFile>& Catalogue()
{
    // Built once, on the first call; captureless lambdas convert to the plain function pointers
    // TSoundFile holds. Sounds are made only when `make` is called.
    static const std::vector<TSoundFile> files = {
        {"audio/music/mainmenumusic.ogg", &MainMenuMusic},
        {"audio/sfx/find.ogg", &Find},
        {"audio/sfx/print.ogg", &Print},
        {"audio/sfx/badge.ogg", &Badge},
        {"audio/sfx/hint.ogg", &Hint},
        {"audio/sfx/unlock.ogg", &Unlock},
        {"audio/sfx/fail.ogg", &Fail},
        {"audio/sfx/door_open.ogg", &DoorOpen},
        {"audio/sfx/correct.ogg", &Correct},
        {"audio/sfx/wrong.ogg", &Wrong},
        {"audio/sfx/slider_square.ogg", &SliderSquare},
        {"audio/sfx/sfx_typing_01.ogg", [] { return Typing(0); }},
        {"audio/sfx/sfx_typing_02.ogg", [] { return Typing(1); }},
        {"audio/sfx/sfx_typing_03.ogg", [] { return Typing(2); }},
        {"audio/sfx/sfx_typing_04.ogg", [] { return Typing(3); }},
        {"audio/sfx/click.ogg", &ButtonClick},
        {"audio/sfx/rollover.ogg", &ButtonRollover},
    };
    return files;
}

} // namespace soundgen
