/*
 * Makes mono sound sources as float vectors at kRate: bells, FM tones, pads, glides, filtered
 * noise and plucks. Catalogue code places them into a TBuffer with Mix and then treats the buffer
 * in place with Reverb and Normalize. Durations become frame counts through FramesOf, and Bell,
 * FmTone, Glide and NoiseSweep shape their amplitude with Envelope. Random parts come from TNoise
 * seeded by the caller, so the output is the same on every run.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace soundgen {
namespace {

constexpr double kTwoPi = 6.283185307179586;

size_t FramesOf(double seconds)
{
    // Negative times give 0 frames; other times round to the nearest frame.
    return size_t(std::max(0.0, seconds) * kRate + 0.5);
}

// Attack ramp times exponential decay; `decay` is the time constant.
double Envelope(double t, double attack, double decay)
{
    // Rises linearly over the attack, then falls exponentially from its end, so decay must be
    // above 0. For example, with attack 0.01 and decay 0.1 the level is 0.5 at 0.005 s and about
    // 0.37 at 0.11 s.
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return rise * std::exp(-std::max(0.0, t - attack) / decay);
}

// A state-variable band-pass, one sample at a time.
struct TBandPass {
    double low = 0.0;
    double band = 0.0;
    double Step(double in, double hz, double q)
    {
        // Capping hz at a sixth of the rate caps f at 2·sin(π/6) = 1.
        const double f = 2.0 * std::sin(3.141592653589793 * std::min(hz, kRate / 6.0) / kRate);
        low += f * band;
        // A larger q feeds back less of the band output and so narrows the pass band.
        const double high = in - low - band / q;
        band += f * high;
        return band;
    }
};

} // namespace

TBuffer::TBuffer(int channelCount, double seconds) : channels(channelCount)
{
    samples.assign(FramesOf(seconds) * size_t(channels), 0.0f);
}

void TBuffer::Mix(const std::vector<float>& mono, double at, float gain, float pan)
{
    const size_t start = FramesOf(at);
    // Panning is equal-power: at pan 0 each side gets about 0.707 of gain, and at -1 everything
    // goes left. Mono buffers ignore pan. Samples are added to what is there, and anything falling
    // past the buffer's end is dropped.
    const float left = channels == 2 ? gain * std::sqrt(0.5f * (1.0f - pan)) : gain;
    const float right = gain * std::sqrt(0.5f * (1.0f + pan));
    for (size_t i = 0; i < mono.size() && start + i < Frames(); ++i) {
        if (channels == 1) {
            samples[start + i] += mono[i] * left;
        } else {
            samples[(start + i) * 2] += mono[i] * left;
            samples[(start + i) * 2 + 1] += mono[i] * right;
        }
    }
}

void TBuffer::Normalize(float peak)
{
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    // A silent buffer is left as is, so there is no division by zero.
    if (loudest <= 0.0f)
        return;
    const float scale = peak / loudest;
    for (float& s : samples)
        s *= scale;
}

float TNoise::Next()
{
    // Xorshift steps; a state of zero would stay zero for ever.
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return float(double(mState) / 2147483647.5 - 1.0);
}

double NoteHz(int note)
{
    // Note 69 is 440 Hz and each 12 steps double it, so 81 gives 880 Hz and 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::vector<float> Bell(double hz, double seconds, double decay, const std::vector<double>& ratios,
                        const std::vector<double>& levels)
{
    std::vector<float> out(FramesOf(seconds));
    for (size_t p = 0; p < ratios.size() && p < levels.size(); ++p) {
        const double w = kTwoPi * hz * ratios[p] / kRate;
        // Higher partials die sooner, as in struck metal.
        const double partialDecay = decay / (1.0 + 0.6 * double(p));
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / kRate;
            out[i] += float(levels[p] * std::sin(w * double(i)) * Envelope(t, 0.002, partialDecay));
        }
    }
    return out;
}

std::vector<float> FmTone(double hz, double seconds, double ratio, double index, double attack, double decay)
{
    std::vector<float> out(FramesOf(seconds));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double env = Envelope(t, attack, decay);
        // The modulation depth follows the envelope, so the tone grows purer as it fades.
        const double modulator = std::sin(kTwoPi * hz * ratio * t) * index * env;
        out[i] = float(std::sin(kTwoPi * hz * t + modulator) * env);
    }
    return out;
}

std::vector<float> Pad(double hz, double seconds, double attack, double release, double brightness)
{
    std::vector<float> out(FramesOf(seconds));
    constexpr std::array<double, 3> kDetune = {-0.004, 0.0, 0.0047};
    constexpr int kHarmonics = 6;
    for (double detune : kDetune) {
        const double f = hz * (1.0 + detune);
        // Harmonics stop at six, or earlier once they would reach rate/2.5.
        for (int h = 1; h <= kHarmonics && f * h < kRate / 2.5; ++h) {
            // A saw's 1/h partials, rolled off further by `brightness`.
            const double level = std::pow(brightness, h - 1) / h / kDetune.size();
            const double w = kTwoPi * f * h / kRate;
            const double phase = detune * 1000.0 * h;
            for (size_t i = 0; i < out.size(); ++i)
                out[i] += float(level * std::sin(w * double(i) + phase));
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // Attack and release must be above 0 because they divide here; the level ramps up over the
        // attack and down over the last `release` seconds.
        const double rise = std::min(1.0, t / attack);
        const double fall = std::min(1.0, std::max(0.0, seconds - t) / release);
        out[i] *= float(rise * fall);
    }
    return out;
}

std::vector<float> Glide(double fromHz, double toHz, double seconds, double shape, double attack,
                         double decay)
{
    std::vector<float> out(FramesOf(seconds));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // An exponential sweep from fromHz at t = 0 toward toHz at the end; accumulating the phase
        // keeps the waveform continuous as the pitch moves.
        const double hz = fromHz * std::pow(toHz / fromHz, t / seconds);
        phase += kTwoPi * hz / kRate;
        const double sine = std::sin(phase);
        // tanh of a driven sine: a square with its corners rounded off.
        const double square = std::tanh(4.0 * sine) / std::tanh(4.0);
        out[i] = float(((1.0 - shape) * sine + shape * square) * Envelope(t, attack, decay));
    }
    return out;
}

std::vector<float> NoiseSweep(uint32_t seed, double fromHz, double toHz, double q, double seconds,
                              double attack, double decay)
{
    std::vector<float> out(FramesOf(seconds));
    TNoise noise(seed);
    TBandPass filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double hz = fromHz * std::pow(toHz / fromHz, t / seconds);
        out[i] = float(filter.Step(noise.Next(), hz, q) * Envelope(t, attack, decay));
    }
    return out;
}

std::vector<float> Pluck(uint32_t seed, double hz, double seconds, double damping)
{
    std::vector<float> out(FramesOf(seconds));
    // One period of the pitch, at least 2 samples long, filled with noise.
    const size_t period = std::max<size_t>(2, size_t(kRate / hz + 0.5));
    std::vector<float> ring(period);
    TNoise noise(seed);
    for (float& s : ring)
        s = noise.Next();
    size_t at = 0;
    for (float& s : out) {
        const size_t next = (at + 1) % period;
        s = ring[at];
        // Each pass averages a sample with its neighbour and scales it by 1 − damping·0.02 (0.98
        // at damping 1), so the tone dulls and fades.
        ring[at] = float((ring[at] + ring[next]) * 0.5 * (1.0 - damping * 0.02));
        at = next;
    }
    return out;
}

// For each channel, four feedback delay lines, each with a low-passed feedback scaled by roomSize,
// are summed at a quarter each. The sum passes through two all-pass stages in series and is then
// blended into the dry signal in place.
void Reverb(TBuffer& buffer, float wet, float roomSize)
{
    constexpr std::array<size_t, 4> kCombs = {1557, 1617, 1491, 1422};
    constexpr std::array<size_t, 2> kAllPasses = {225, 556};
    const size_t frames = buffer.Frames();
    for (int c = 0; c < buffer.channels; ++c) {
        // The right channel's delays are a little longer, for width.
        const size_t spread = size_t(c) * 23;
        std::vector<float> sum(frames, 0.0f);
        for (size_t length : kCombs) {
            std::vector<float> line(length + spread, 0.0f);
            float damped = 0.0f;
            size_t at = 0;
            for (size_t i = 0; i < frames; ++i) {
                const float out = line[at];
                damped = out * 0.8f + damped * 0.2f;
                line[at] = buffer.samples[i * size_t(buffer.channels) + size_t(c)] + damped * roomSize;
                sum[i] += out * 0.25f;
                at = (at + 1) % line.size();
            }
        }
        for (size_t length : kAllPasses) {
            std::vector<float> line(length + spread, 0.0f);
            size_t at = 0;
            for (size_t i = 0; i < frames; ++i) {
                const float delayed = line[at];
                const float in = sum[i];
                line[at] = in + delayed * 0.5f;
                sum[i] = delayed - in * 0.5f;
                at = (at + 1) % line.size();
            }
        }
        for (size_t i = 0; i < frames; ++i) {
            float& s = buffer.samples[i * size_t(buffer.channels) + size_t(c)];
            // For example, wet 0.3 keeps 70% of the dry signal and adds 30% reverb.
            s = s * (1.0f - wet) + sum[i] * wet;
        }
    }
}

} // namespace soundgen
