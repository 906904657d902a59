#pragma once

// Tones: a phase that advances by a frequency that may change from sample to sample, so that
// a sweep (a falling boom, a rising whoosh) stays smooth.
namespace sfx {

class COscillator
{
public:
    // Advances by one sample at frequency (Hz) and answers the sine at the new phase.
    float Sine(double frequency);
    // As Sine, but a softly rounded triangle: the sine with a little of its third harmonic, the
    // hollow, flute-like tone of the music's melody.
    float Soft(double frequency);

private:
    void Advance(double frequency);
    double m_phase = 0.0; // in cycles, 0 .. 1
};

// The frequency (Hz) of a MIDI note number (69 is the A at 440 Hz).
double NoteFrequency(int note);

} // namespace sfx
