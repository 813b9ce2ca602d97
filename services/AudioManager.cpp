#include "services/AudioManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "services/StoreKeys.h"

const char* SFXTypeName(SFXType type) {
  switch (type) {
    case SFXType::Move: return "Move";
    case SFXType::Rotate: return "Rotate";
    case SFXType::Score: return "Score";
    case SFXType::GameOver: return "GameOver";
    case SFXType::Button: return "Button";
    case SFXType::InGround: return "InGround";
    case SFXType::None: break;
  }
  return "None";
}

const char* BGMTypeName(BGMType type) {
  switch (type) {
    case BGMType::Home: return "Home";
    case BGMType::Reset: return "Reset";
    case BGMType::Start: return "Start";
  }
  return "None";
}

// The clamped value is what gets stored: a request for 1.0 is kept as 0.7, which Init then
// recognises as sound on.
void AudioManager::BGMVolume(float value) {
  _bgmVolume = std::clamp(value, 0.f, MAX_BGM_VOLUME);
  engine::Prefs::Current().SetFloat(store_keys::BGMVolume.name, _bgmVolume);
  bgm.SetVolume(_bgmVolume);
}

void AudioManager::SFXVolume(float value) {
  _sfxVolume = std::clamp(value, 0.f, MAX_SFX_VOLUME);
  engine::Prefs::Current().SetFloat(store_keys::SFXVolume.name, _sfxVolume);
  // Only the loop source needs the new level pushed to it; a one-shot is given _sfxVolume when it
  // starts.
  sfxLoop.SetVolume(_sfxVolume);
}

void AudioManager::Init() {
  // The stored music volume is only ever 0.7 or 0, so it carries the switch across runs.
  const float stored = engine::Prefs::Current().GetFloat(store_keys::BGMVolume.name, MAX_BGM_VOLUME);
  if (storedSoundSwitch) storedSoundSwitch(stored == MAX_BGM_VOLUME);
}

void AudioManager::PlayBGM(BGMType type) {
  bgm.Stop();
  std::shared_ptr<engine::AudioClip> clip = GetBGMClip(type);
  // Tested before the move below, which leaves the local pointer empty.
  hasBgm_ = clip != nullptr;
  currentBgm_ = type;
  bgm.SetClip(std::move(clip));
  bgm.Play();  // from the beginning, also when this track was already playing
}

void AudioManager::StopBGM() { bgm.Stop(); }

void AudioManager::PauseBGM() { bgm.Pause(); }

void AudioManager::ResumeBGM() { bgm.Play(); }

void AudioManager::PlaySFX(SFXType type) {
  std::shared_ptr<engine::AudioClip> clip = GetSFXClip(type);
  if (!clip) return;
  // One-shots are not placed in space here: the game is flat and every sound is at the listener.
  engine::Audio::Get().PlayOneShot(clip, _sfxVolume);
  Record(type);
}

void AudioManager::PlaySFX(SFXType type, float timedelay) { StartCoroutine(DelayedSFX(type, timedelay)); }

engine::Routine AudioManager::DelayedSFX(SFXType type, float timedelay) {
  co_await engine::WaitForSeconds(timedelay);
  PlaySFX(type);
}

// Effects on this source are not recorded, so PlayedSFX lists one-shots only.
void AudioManager::PlaySFXLoop(SFXType type, bool isloop) {
  sfxLoop.SetLoop(isloop);
  sfxLoop.Stop();
  sfxLoop.SetClip(GetSFXClip(type));
  sfxLoop.Play();
}

void AudioManager::StopSFXLoop() { sfxLoop.Stop(); }

std::shared_ptr<engine::AudioClip> AudioManager::GetSFXClip(SFXType type) const {
  for (const AudioObject& o : sfxClips)
    if (o.type == type) return o.clip;
  return nullptr;
}

std::shared_ptr<engine::AudioClip> AudioManager::GetBGMClip(BGMType type) const {
  for (const BGMObject& o : bgmClips)
    if (o.type == type) return o.clip;
  return nullptr;
}

void AudioManager::Record(SFXType type) {
  // The count keeps growing and the remainder picks the slot: with 256 effects already recorded,
  // the next goes to slot 0, over the oldest.
  sfxRecord_[sfxCount_ % kSfxRecord] = type;
  ++sfxCount_;
}

std::vector<SFXType> AudioManager::PlayedSFX() const {
  const size_t n = std::min(sfxCount_, kSfxRecord);
  std::vector<SFXType> out;
  out.reserve(n);
  // Starts at the oldest entry still held. After 258 effects n is 256 and i runs from 2 to 257,
  // reading slots 2 to 255, then 0 and 1.
  for (size_t i = sfxCount_ - n; i < sfxCount_; ++i) out.push_back(sfxRecord_[i % kSfxRecord]);
  return out;
}

// Resetting the count is enough, since reads never go past it.
void AudioManager::ClearRecord() { sfxCount_ = 0; }

nlohmann::ordered_json AudioManager::StateJson() const {
  nlohmann::ordered_json s;
  if (hasBgm_)
    s["bgm"] = BGMTypeName(currentBgm_);
  else
    s["bgm"] = nullptr;
  s["bgmPlaying"] = bgm.IsPlaying();
  s["bgmVolume"] = _bgmVolume;
  s["sfxVolume"] = _sfxVolume;
  nlohmann::ordered_json sfx = nlohmann::ordered_json::array();
  for (SFXType t : PlayedSFX()) sfx.push_back(SFXTypeName(t));
  s["sfx"] = std::move(sfx);
  return s;
}
