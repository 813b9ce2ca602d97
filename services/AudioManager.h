#pragma once
#include <functional>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Audio.h"
#include "engine/Routine.h"
#include "services/SingletonMono.h"

enum class SFXType : int { None = -1, Move = 0, Rotate = 1, Score = 2, GameOver = 3, Button = 4, InGround = 5 };
enum class BGMType : int { Home = 0, Reset = 1, Start = 2 };

// "Move", "GameOver", ...; "None" for anything outside the enumeration.
const char* SFXTypeName(SFXType type);
const char* BGMTypeName(BGMType type);

struct AudioObject {
  SFXType type = SFXType::None;
  std::shared_ptr<engine::AudioClip> clip;
};

struct BGMObject {
  BGMType type = BGMType::Home;
  std::shared_ptr<engine::AudioClip> clip;
};

// The one controller that plays sound: music on one source, a looping effect on another, and
// one-shot effects. The sound switch sets both volumes to their maximum or to zero.
class AudioManager : public SingletonMono<AudioManager> {
 public:
  static constexpr float MAX_BGM_VOLUME = 0.7f;
  static constexpr float MAX_SFX_VOLUME = 0.6f;

  engine::AudioSource bgm{0};
  engine::AudioSource sfxLoop{1};
  std::vector<AudioObject> sfxClips;  // filled once by the scene
  std::vector<BGMObject> bgmClips;

 private:
  float _bgmVolume = 0.f;
  float _sfxVolume = 0.f;

 public:
  void Start() override { Init(); }

  float BGMVolume() const { return _bgmVolume; }
  void BGMVolume(float value);
  float SFXVolume() const { return _sfxVolume; }
  void SFXVolume(float value);

  // Restores the sound switch from the stored music volume.
  void Init();
  // Told the sound switch as the store carries it across runs (the scene sets who shows it).
  std::function<void(bool)> storedSoundSwitch;

  // A type with no clip in the table plays nothing and logs nothing.
  void PlayBGM(BGMType type);
  void StopBGM();
  void PauseBGM();
  void ResumeBGM();
  void PlaySFX(SFXType type);
  // After `timedelay` seconds of scaled game time, at the volume current then.
  void PlaySFX(SFXType type, float timedelay);
  void PlaySFXLoop(SFXType type, bool isloop);
  void StopSFXLoop();

  // First matching entry wins; null when the table has none.
  std::shared_ptr<engine::AudioClip> GetSFXClip(SFXType type) const;
  std::shared_ptr<engine::AudioClip> GetBGMClip(BGMType type) const;

  // ---- what was played, for the replay runner and tests
  static constexpr size_t kSfxRecord = 256;  // the most recent effects kept
  // The type whose clip the music source holds; false before any PlayBGM that found a clip.
  bool HasBGM() const { return hasBgm_; }
  BGMType CurrentBGM() const { return currentBgm_; }
  // Effects actually played (a clip was found), oldest first, at most kSfxRecord.
  std::vector<SFXType> PlayedSFX() const;
  size_t PlayedSFXCount() const { return sfxCount_; }
  void ClearRecord();
  // {"bgm": name or null, "bgmPlaying", "bgmVolume", "sfxVolume", "sfx": [names]}.
  nlohmann::ordered_json StateJson() const;

 private:
  engine::Routine DelayedSFX(SFXType type, float timedelay);
  void Record(SFXType type);

  bool hasBgm_ = false;
  BGMType currentBgm_ = BGMType::Home;
  std::array<SFXType, kSfxRecord> sfxRecord_{};
  size_t sfxCount_ = 0;
};
