// The game's sounds, made here from square, pulse, triangle and noise waves: the thin bleeps of
// a handheld's piezo buzzer. The three tunes are our own.
#include "content/Sounds.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/SoundSynth.h"
#include "services/AudioManager.h"

using engine::Note;
using engine::SoundSynth;
using engine::Wave;

namespace {

constexpr int kRate = engine::Audio::kRate;
using Samples = std::vector<int16_t>;

Samples Tone(Wave wave, std::vector<Note> notes) { return SoundSynth::Tone(notes, kRate, wave); }

Samples Then(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two voices sounding together.
Samples Mix(const Samples& a, const Samples& b) {
  Samples out(std::max(a.size(), b.size()), 0);
  for (size_t i = 0; i < out.size(); ++i) {
    int v = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
  return out;
}

Samples Tune(const char* lead, const char* bass, float beat) {
  return Mix(Tone(Wave::Pulse25, SoundSynth::Melody(lead, beat, 0.55f)),
             Tone(Wave::Triangle, SoundSynth::Melody(bass, beat, 0.45f)));
}

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, Samples samples) {
  return engine::Audio::Get().MakeClip(name, std::move(samples), kRate);
}

}  // namespace

void LoadSounds(AudioManager& audio) {
  auto f = SoundSynth::NoteFreq;

  // A short tick for every step of a piece.
  Samples move = Tone(Wave::Square, {{f("E6"), 0.028f, 0.55f}});
  // Two quick rising chirps.
  Samples rotate = Tone(Wave::Pulse25, {{f("A5"), 0.026f, 0.6f}, {f("E6"), 0.032f, 0.6f}});
  // A bright run up for cleared rows.
  Samples score = Tone(Wave::Square, {{f("C6"), 0.05f, 0.6f},
                                      {f("E6"), 0.05f, 0.6f},
                                      {f("G6"), 0.05f, 0.6f},
                                      {f("C7"), 0.12f, 0.55f}});
  // Falling and slowing down, with a buzz at the end.
  Samples gameOver = Then(Tone(Wave::Square, {{f("A5"), 0.16f, 0.6f},
                                              {f("F5"), 0.16f, 0.6f},
                                              {f("D5"), 0.2f, 0.6f},
                                              {f("A4"), 0.32f, 0.55f}}),
                          Tone(Wave::Noise, {{900.f, 0.18f, 0.35f}}));
  // The click of a rubber key.
  Samples button = Tone(Wave::Pulse12, {{f("B6"), 0.022f, 0.5f}});
  // A low thump when a piece slams down.
  Samples inGround = Then(Tone(Wave::Noise, {{2400.f, 0.035f, 0.45f}}), Tone(Wave::Square, {{f("A2"), 0.06f, 0.6f}}));

  audio.sfxClips = {
      {SFXType::Move, Clip("sfx/Move", std::move(move))},
      {SFXType::Rotate, Clip("sfx/Rotate", std::move(rotate))},
      {SFXType::Score, Clip("sfx/Score", std::move(score))},
      {SFXType::GameOver, Clip("sfx/GameOver", std::move(gameOver))},
      {SFXType::Button, Clip("sfx/Button", std::move(button))},
      {SFXType::InGround, Clip("sfx/InGround", std::move(inGround))},
  };

  // Home: an easy-going little walk.
  Samples home = Tune("C5 E5:0.5 D5:0.5 B4 G4 A4:0.5 B4:0.5 C5:0.5 E5:0.5 D5:2",
                      "C3:2 G2:2 A2:2 G2:2", 0.2f);
  // Reset: a curtain call for the idle screen.
  Samples reset = Tune("D5:0.5 F#5:0.5 A5:0.5 F#5:0.5 G5 E5:0.5 C#5:0.5 D5:2 R",
                       "D3:2 G2 A2 D3:2 R", 0.15f);
  // Start: a quick fanfare into play.
  Samples start = Tune("G4:0.5 B4:0.5 D5:0.5 G5:0.5 F#5:0.5 D5:0.5 E5 R:0.5 E5:0.5 G5:2",
                       "G2:2 D3:2 C3 C3:0.5 G2:1.5", 0.14f);

  audio.bgmClips = {
      {BGMType::Home, Clip("bgm/Home", std::move(home))},
      {BGMType::Reset, Clip("bgm/Reset", std::move(reset))},
      {BGMType::Start, Clip("bgm/Start", std::move(start))},
  };
  audio.bgm.SetLoop(false);
  audio.sfxLoop.SetLoop(false);
}
