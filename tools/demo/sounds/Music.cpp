#include "Music.h"

#include "Envelope.h"
#include "Loop.h"
#include "Oscillator.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace sfx {

namespace {

constexpr double kBeat = 0.75; // seconds: 80 beats a minute
constexpr double kBar = 4 * kBeat;
constexpr double kChordLength = 2 * kBar;

struct SChord
{
    int bass;     // MIDI note numbers
    int tones[3]; // close together, so the pad moves little from chord to chord
};

const SChord kChords[] = {
    {45, {57, 60, 64}}, // A minor
    {41, {57, 60, 65}}, // F
    {48, {55, 60, 64}}, // C
    {43, {55, 59, 62}}, // G
};

// Which tone of the chord each eighth of a two-bar chord plays: 0..2 the chord's tones an
// octave up, 3..5 two octaves up.
const int kArpeggio[16] = {0, 1, 2, 3, 2, 1, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1};

// Adds a note to the stereo signal: from start seconds, for length seconds, its samples from
// voice(t, oscillator) (t in seconds from its start), placed at pan (-1 left .. 1 right).
void AddNote(SSignal& music, double start, double length, double pan,
             const std::function<float(double, COscillator&)>& voice)
{
    // Equal-power panning: a note keeps its loudness wherever it is placed.
    const double angle = (pan + 1.0) * 0.7853981633974483;
    const float left = float(std::cos(angle)), right = float(std::sin(angle));
    COscillator oscillator;
    const long first = std::lround(start * kRate);
    for (long i = 0; i < std::lround(length * kRate); ++i) {
        const float sample = voice(double(i) / kRate, oscillator);
        music.samples[std::size_t(first + i) * 2] += left * sample;
        music.samples[std::size_t(first + i) * 2 + 1] += right * sample;
    }
}

} // namespace

SSignal Music()
{
    const int chords = int(std::size(kChords));
    const double loop = chords * kChordLength, ringOn = 3.0;
    SSignal music;
    music.channels = 2;
    music.samples.assign(std::size_t(std::lround((loop + ringOn) * kRate)) * 2, 0.0f);

    for (int c = 0; c < chords; ++c) {
        const SChord& chord = kChords[c];
        const double at = c * kChordLength;
        // The pad: each tone twice, a hair apart in pitch, for a slow shimmer; it fades in over a
        // second and a half and out over two, into the next chord's swell.
        for (int n = 0; n < 3; ++n) {
            const double frequency = NoteFrequency(chord.tones[n]);
            for (double detune : {1.0, 1.003})
                AddNote(music, at, kChordLength + 2.0, 0.3 * (n - 1), [=](double t, COscillator& o) {
                    return float(0.05 * Swell(t, 1.5, kChordLength - 1.5, 2.0)) * o.Soft(frequency * detune);
                });
        }
        for (int step = 0; step < 16; ++step) {
            const int tone = kArpeggio[step];
            const double frequency = NoteFrequency(chord.tones[tone % 3] + 12 * (1 + tone / 3));
            AddNote(music, at + step * kBeat / 2, 1.2, step % 2 == 0 ? -0.5 : 0.5, [=](double t, COscillator& o) {
                return float(0.09 * Strike(t, 0.005, 0.25)) * o.Soft(frequency);
            });
        }
        for (int beat = 0; beat < 8; beat += 2) {
            const double frequency = NoteFrequency(chord.bass);
            AddNote(music, at + beat * kBeat, 1.4, 0.0, [=](double t, COscillator& o) {
                return float(0.22 * Strike(t, 0.01, 0.45) * Swell(t, 0.0, 1.2, 0.2)) * o.Sine(frequency);
            });
        }
    }
    WrapToLoop(music, std::lround(loop * kRate));
    Normalize(music, 0.5f);
    return music;
}

} // namespace sfx
