#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Waveforms of a small handheld buzzer.
enum class Wave {
  Square,    // 50 % duty
  Pulse25,   // 25 % duty, thinner
  Pulse12,   // 12.5 % duty, nasal
  Triangle,  // soft
  Noise,     // pseudo-random buzz; the frequency sets how fast it changes
};

struct Note {
  float freqHz;   // 0 = rest
  float seconds;
  float volume;   // 0..1
};

// Synthesizes our own sounds; no recorded samples.
class SoundSynth {
 public:
  // Mono 16-bit samples at `rate`, the notes one after another. Each note fades in and out over
  // a few milliseconds so joins and ends do not click.
  static std::vector<int16_t> Tone(const std::vector<Note>& notes, int rate, Wave wave);

  // "A4" = 440 Hz; letter A-G, optional '#' or 'b', octave 0-9 ("C4", "F#5", "Bb3").
  // Anything else gives 0.
  static float NoteFreq(std::string_view name);

  // Notes from a line of words "NAME[:beats]", with "R" for a rest ("C4 E4 G4:2 R C5:0.5");
  // a beat lasts `beatSeconds`. A word that is not a note is logged and skipped.
  static std::vector<Note> Melody(std::string_view text, float beatSeconds, float volume);

  static constexpr float kAttackSeconds = 0.004f;
  static constexpr float kReleaseSeconds = 0.012f;
  static constexpr float kPeak = 0.8f;  // of full scale, headroom for mixing
};

}  // namespace engine
