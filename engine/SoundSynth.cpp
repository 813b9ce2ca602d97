/*
 * Generates sound clips as 16-bit samples from lists of notes, and builds such lists from short
 * text. Melody splits the text into words and asks NoteFreq for each pitch; Tone then renders the
 * notes in order, shaping each with a short fade at both ends. None of the functions keeps state
 * between calls, so equal input gives equal samples.
 */
#include "engine/SoundSynth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Log.h"

namespace engine {
namespace {

// Pulse of duty d with its average removed, scaled so the high part peaks at 1.
float Pulse(double phase, double duty) {
  // For a duty of 0.25, dc is -0.5, so the high part becomes 1.5 / 1.5 = 1 and the low part -0.5 /
  // 1.5 = -1/3. Weighted by time, the two cancel to zero.
  const double dc = 2.0 * duty - 1.0;
  const double v = (phase < duty ? 1.0 : -1.0) - dc;
  return static_cast<float>(v / (1.0 - dc));
}

}  // namespace

std::vector<int16_t> SoundSynth::Tone(const std::vector<Note>& notes, int rate, Wave wave) {
  std::vector<int16_t> out;
  if (rate <= 0) return out;
  // Uses the same rounding as the loop below, so the reserved size matches the samples written.
  std::size_t total = 0;
  for (const Note& n : notes)
    if (n.seconds > 0.f) total += static_cast<std::size_t>(std::lround(static_cast<double>(n.seconds) * rate));
  out.reserve(total);

  uint16_t lfsr = 0x7FFF;  // noise register, fixed start so a clip is the same every run
  for (const Note& note : notes) {
    // Written as a negated comparison so that NaN is skipped too.
    if (!(note.seconds > 0.f)) continue;
    const auto n = static_cast<std::size_t>(std::lround(static_cast<double>(note.seconds) * rate));
    const float volume = std::clamp(note.volume, 0.f, 1.f);
    // Rests still write their samples to keep the timing. A single-sample note has to go this way
    // because half would be 0, leaving the clamps below with a lower bound above the upper one.
    if (!(note.freqHz > 0.f) || volume == 0.f || n < 2) {
      out.insert(out.end(), n, int16_t{0});
      continue;
    }
    // Capping each ramp at half the note stops the fades from overlapping. At 44100 Hz a 10 ms
    // note has 441 samples: attack stays 176, while release is cut from 529 to 220.
    const std::size_t half = n / 2;
    const std::size_t attack = std::clamp<std::size_t>(static_cast<std::size_t>(kAttackSeconds * rate), 1, half);
    const std::size_t release = std::clamp<std::size_t>(static_cast<std::size_t>(kReleaseSeconds * rate), 1, half);
    // At full volume this is about 26214, and every waveform stays within -1 to 1, so the cast to
    // int16_t cannot overflow.
    const double amplitude = static_cast<double>(volume) * kPeak * 32767.0;
    // The phase counts periods, so this is the part of a period that one sample covers.
    const double step = static_cast<double>(note.freqHz) / rate;
    double phase = 0.0;
    float noise = 1.f;
    for (std::size_t i = 0; i < n; ++i) {
      float v = 0.f;
      switch (wave) {
        case Wave::Square: v = Pulse(phase, 0.5); break;
        case Wave::Pulse25: v = Pulse(phase, 0.25); break;
        case Wave::Pulse12: v = Pulse(phase, 0.125); break;
        case Wave::Triangle: v = static_cast<float>(1.0 - 4.0 * std::abs(phase - 0.5)); break;
        case Wave::Noise: v = noise; break;
      }
      // Ramps reach exactly 0 on the first and the last sample of the note.
      const double up = static_cast<double>(i) / static_cast<double>(attack);
      const double down = static_cast<double>(n - 1 - i) / static_cast<double>(release);
      const double env = std::min({1.0, up, down});
      out.push_back(static_cast<int16_t>(std::lround(amplitude * env * v)));

      phase += step;
      if (phase >= 1.0) {
        // Dropping every whole period, not just one, keeps the phase below 1 even when the
        // frequency exceeds the sample rate.
        phase -= std::floor(phase);
        // 15-bit LFSR, one step per period.
        const uint16_t bit = static_cast<uint16_t>((lfsr ^ (lfsr >> 1)) & 1u);
        // The feedback bit enters at the top, bit 14. The register must never become 0, since it
        // would then stay there.
        lfsr = static_cast<uint16_t>((lfsr >> 1) | (bit << 14));
        noise = (lfsr & 1u) ? 1.f : -1.f;
      }
    }
  }
  return out;
}

float SoundSynth::NoteFreq(std::string_view name) {
  if (name.size() < 2 || name.size() > 3) return 0.f;
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  const char letter = name[0];
  if (letter < 'A' || letter > 'G') return 0.f;
  int semitone = kSemitone[letter - 'A'];
  std::size_t pos = 1;
  if (name[pos] == '#') {
    ++semitone;
    ++pos;
  } else if (name[pos] == 'b') {
    --semitone;
    ++pos;
  }
  // The length is checked before the character is read, so "C#" with no octave is turned down
  // without reading past the end.
  if (pos + 1 != name.size() || name[pos] < '0' || name[pos] > '9') return 0.f;
  const int octave = name[pos] - '0';
  // C4 is 60 and A4 is 69. "Bb3" gives (3 + 1) * 12 + 10 = 58, or about 233.1 Hz; "Cb4" falls to
  // 59, the same pitch as B3.
  const int midi = (octave + 1) * 12 + semitone;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

std::vector<Note> SoundSynth::Melody(std::string_view text, float beatSeconds, float volume) {
  std::vector<Note> notes;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    if (end == i) break;
    const std::string_view word = text.substr(i, end - i);
    // Advanced before any check, so a bad word skipped by continue cannot be read again forever.
    i = end;

    std::string_view pitch = word;
    float beats = 1.f;
    if (const auto colon = word.find(':'); colon != std::string_view::npos) {
      pitch = word.substr(0, colon);
      const std::string_view count = word.substr(colon + 1);
      const auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), beats);
      // The number must fill the rest of the word: "C4:", "C4:2x" and "C4:0" are all rejected.
      if (ec != std::errc() || ptr != count.data() + count.size() || !(beats > 0.f)) {
        Log::Error("SoundSynth: bad length in \"" + std::string(word) + "\"");
        continue;
      }
    }
    float freq = 0.f;
    // NoteFreq returns 0 for failure, which is also the frequency of a rest, so "R" must be
    // handled before asking it.
    if (pitch != "R") {
      freq = NoteFreq(pitch);
      if (freq == 0.f) {
        Log::Error("SoundSynth: \"" + std::string(word) + "\" is not a note");
        continue;
      }
    }
    notes.push_back(Note{freq, beats * beatSeconds, volume});
  }
  return notes;
}

}  // namespace engine
