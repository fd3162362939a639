#pragma once

namespace tulvex::dsp
{

// Shared constants of the signal path. Pitch CVs are 1 V per octave (0.1 V per semitone, so a
// semitone is 0.1 V and 12 semitones 1.2 V where a knob is in semitone tenths); gates and
// triggers are 10 V high.
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr float piF = 3.14159265f;
constexpr float twoPiF = 6.28318531f;

constexpr float voltsPerOctave = 1.0f;
constexpr float voltsPerSemitone = 0.1f;

// Frequencies are clamped below this fraction of the sample rate, so prewarped filters and
// oscillators never reach Nyquist.
constexpr double nyquistGuard = 0.45;

} // namespace tulvex::dsp
