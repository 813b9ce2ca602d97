/*
 * Plays clips through SDL_mixer, or keeps time for them on the engine's clock when there is no
 * device. Audio owns the device and converts each clip from its mono original to the output
 * format; Prepare then wraps the samples in a mixer chunk that points straight into them. An
 * AudioSource drives one reserved channel, while one-shots share the rest. Each Open and Close
 * changes the session number, which is how a source learns that the sound it started is gone.
 */
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {
namespace {

// Tags channels 2 to 15, so the search for a free or oldest one-shot can never land on a source's
// channel.
constexpr int kOneShotGroup = 1;

Mix_Chunk* AsChunk(void* p) { return static_cast<Mix_Chunk*>(p); }

int MixerVolume(float v01) { return static_cast<int>(std::lround(std::clamp(v01, 0.f, 1.f) * MIX_MAX_VOLUME)); }

// Linear-interpolating resample of a mono signal, then the same value on every channel.
std::vector<int16_t> ToFormat(const std::vector<int16_t>& mono, int fromRate, int toRate, int channels) {
  std::vector<int16_t> out;
  if (mono.empty() || fromRate <= 0 || toRate <= 0 || channels <= 0) return out;
  // Keeps the duration: 1000 samples at 22050 Hz become 2000 frames at 44100 Hz.
  const std::size_t frames =
      fromRate == toRate ? mono.size()
                         : static_cast<std::size_t>(std::llround(static_cast<double>(mono.size()) * toRate / fromRate));
  out.resize(frames * static_cast<std::size_t>(channels));
  const double step = static_cast<double>(fromRate) / toRate;
  for (std::size_t f = 0; f < frames; ++f) {
    int16_t s;
    if (fromRate == toRate) {
      s = mono[f];
    } else {
      // Going from 22050 to 44100 Hz the step is 0.5, so output frame 3 falls at 1.5, halfway
      // between samples 1 and 2.
      const double pos = static_cast<double>(f) * step;
      const auto i = static_cast<std::size_t>(pos);
      const double t = pos - static_cast<double>(i);
      const double a = mono[std::min(i, mono.size() - 1)];
      // The last position may have no following sample; the final one is then held.
      const double b = mono[std::min(i + 1, mono.size() - 1)];
      s = static_cast<int16_t>(std::lround(a + (b - a) * t));
    }
    for (int c = 0; c < channels; ++c) out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = s;
  }
  return out;
}

}  // namespace

// ---- AudioClip ----

AudioClip::AudioClip(Token, std::string name, std::vector<int16_t> mono, int sampleRate)
    : name_(std::move(name)), mono_(std::move(mono)), monoRate_(sampleRate) {}

AudioClip::~AudioClip() { ReleaseChunk(); }

float AudioClip::Length() const {
  return rate_ > 0 ? static_cast<float>(static_cast<double>(Frames()) / rate_) : 0.f;
}

void AudioClip::Convert(int rate, int channels) {
  if (rate == rate_ && channels == channels_) return;
  // The chunk points into samples_, so it must go before the vector is replaced.
  ReleaseChunk();
  samples_ = ToFormat(mono_, monoRate_, rate, channels);
  rate_ = rate;
  channels_ = channels;
}

void AudioClip::ReleaseChunk() {
  if (chunk_ == nullptr) return;
  // Halts any channel still playing it, so the samples may go.
  Mix_FreeChunk(AsChunk(chunk_));
  chunk_ = nullptr;
}

// ---- Audio ----

Audio& Audio::Get() {
  static Audio audio;
  return audio;
}

Audio::~Audio() {
  if (open_) Close();
}

double Audio::Now() { return Time::realtimeSinceStartup(); }

bool Audio::Open(bool headless) {
  if (open_) Close();
  ++session_;
  // Set before the device is tried: every failure below leaves the output open but silent, at the
  // default rate in stereo.
  open_ = true;
  device_ = false;
  rate_ = kRate;
  channels_ = 2;
  if (headless) return true;

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    Log::Error(std::string("Audio: no sound system (") + SDL_GetError() + "), running silent");
    return false;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) < 0) {
    Log::Error(std::string("Audio: could not open the sound device (") + Mix_GetError() + "), running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int freq = 0;
  Uint16 format = 0;
  int channels = 0;
  // The device may settle on another rate or channel count, and clips are converted to match. The
  // sample format has to be native 16-bit, because that is what clips hold.
  if (Mix_QuerySpec(&freq, &format, &channels) == 0 || format != AUDIO_S16SYS || freq <= 0 || channels <= 0) {
    Log::Error("Audio: the sound device gave an unusable format, running silent");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = true;
  rate_ = freq;
  channels_ = channels;
  Mix_AllocateChannels(kChannels);
  // Reserved channels are never taken by a one-shot; the rest form the one-shot group.
  Mix_ReserveChannels(kSourceChannels);
  Mix_GroupChannels(kSourceChannels, kChannels - 1, kOneShotGroup);
  for (int ch = 0; ch < kChannels; ++ch) Mix_Volume(ch, MIX_MAX_VOLUME);
  Log::Info("Audio: device open at " + std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels");
  return true;
}

void Audio::Close() {
  if (!open_) return;
  if (device_) {
    Mix_HaltChannel(-1);
    // Chunks are freed while the mixer is still open. The clips themselves live on, and Prepare
    // gives them a new chunk after a later Open.
    for (auto& weak : clips_)
      if (auto clip = weak.lock()) clip->ReleaseChunk();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  open_ = false;
  device_ = false;
  ++session_;
}

std::shared_ptr<AudioClip> Audio::MakeClip(std::string name, std::vector<int16_t> monoSamples, int sampleRate) {
  if (sampleRate <= 0) {
    Log::Error("Audio: clip \"" + name + "\" has no sample rate; it stays silent");
    monoSamples.clear();
    sampleRate = kRate;
  }
  auto clip = std::make_shared<AudioClip>(AudioClip::Token{}, std::move(name), std::move(monoSamples), sampleRate);
  // Converted even without a device, since Length and the clock-based end of a sound depend on it.
  clip->Convert(rate_, channels_);
  std::erase_if(clips_, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
  clips_.push_back(clip);
  if (device_) Prepare(*clip);
  return clip;
}

bool Audio::Prepare(AudioClip& clip) {
  clip.Convert(rate_, channels_);
  if (!device_ || clip.samples_.empty()) return false;
  if (clip.chunk_ == nullptr) {
    const auto bytes = static_cast<Uint32>(clip.samples_.size() * sizeof(int16_t));
    // The mixer does not copy the samples, so samples_ must not change or reallocate while the
    // chunk exists.
    clip.chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.samples_.data()), bytes);
    if (clip.chunk_ == nullptr) {
      Log::Error("Audio: clip \"" + clip.Name() + "\" could not be loaded (" + Mix_GetError() + ")");
      return false;
    }
  }
  return true;
}

void Audio::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume01) {
  if (!clip) return;
  const float volume = std::clamp(volume01, 0.f, 1.f);
  // A ring of 64 slots: with 70 requests already counted, the next goes to slot 6. The request is
  // recorded before playback is tried, so it counts even if nothing sounds.
  OneShotRecord& slot = recent_[oneShotCount_ % kRecentOneShots];
  slot.name.assign(clip->Name());
  slot.volume = volume;
  ++oneShotCount_;

  if (device_ && Prepare(*clip)) {
    int ch = Mix_GroupAvailable(kOneShotGroup);
    if (ch < 0) {
      ch = Mix_GroupOldest(kOneShotGroup);
      if (ch >= 0) Mix_HaltChannel(ch);
    }
    if (ch >= 0) {
      // Set before playing, as the channel still has the volume of its previous sound.
      Mix_Volume(ch, MixerVolume(volume));
      if (Mix_PlayChannel(ch, AsChunk(clip->chunk_), 0) < 0)
        Log::Error("Audio: could not play \"" + clip->Name() + "\" (" + Mix_GetError() + ")");
    }
  }
  if (listener_) listener_(*clip);
}

std::vector<OneShotRecord> Audio::RecentOneShots() const {
  const std::size_t n = std::min(oneShotCount_, kRecentOneShots);
  std::vector<OneShotRecord> out;
  out.reserve(n);
  // After 70 requests this runs from 6 to 69, which skips the overwritten ones and gives the
  // oldest first.
  for (std::size_t i = oneShotCount_ - n; i < oneShotCount_; ++i) out.push_back(recent_[i % kRecentOneShots]);
  return out;
}

// ---- AudioSource ----

AudioSource::AudioSource(int channel) : channel_(channel) {
  if (channel < 0 || channel >= Audio::kSourceChannels) {
    Log::Error("Audio: source channel " + std::to_string(channel) + " is not a source channel; it stays silent");
    // With -1 the mixer is never touched, and IsPlaying falls back to the clock.
    channel_ = -1;
  }
}

AudioSource::~AudioSource() { Stop(); }

// A sound from an earlier session does not count: after a reopen the channel no longer holds it.
bool AudioSource::OwnsChannel() const {
  const Audio& audio = Audio::Get();
  return channel_ >= 0 && audio.HasDevice() && started_ && session_ == audio.Session();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  // Must come before clip_ changes, because Stop compares the channel's chunk with the current
  // clip's.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::Play() {
  Audio& audio = Audio::Get();
  if (paused_ && started_ && session_ == audio.Session()) {
    UnPause();
    return;
  }
  Stop();
  if (!clip_ || !audio.IsOpen()) return;
  // The result is not needed: without a device it is false, yet the samples are converted and the
  // clock can time them.
  audio.Prepare(*clip_);
  if (clip_->Samples().empty()) return;
  started_ = true;
  paused_ = false;
  playingLoop_ = loop_;
  session_ = audio.Session();
  startedAt_ = audio.Now();
  if (audio.HasDevice() && channel_ >= 0 && clip_->chunk_ != nullptr) {
    Mix_Volume(channel_, MixerVolume(volume_));
    if (Mix_PlayChannel(channel_, AsChunk(clip_->chunk_), playingLoop_ ? -1 : 0) < 0) {
      Log::Error("Audio: could not play \"" + clip_->Name() + "\" (" + Mix_GetError() + ")");
      started_ = false;
    }
  }
}

void AudioSource::Stop() {
  // Halts only if the channel still holds this clip's chunk, so another sound there is left alone.
  if (OwnsChannel() && clip_ && Mix_GetChunk(channel_) == AsChunk(clip_->chunk_)) Mix_HaltChannel(channel_);
  started_ = false;
  paused_ = false;
}

void AudioSource::Pause() {
  if (!IsPlaying()) return;
  paused_ = true;
  pausedAt_ = Audio::Get().Now();
  if (OwnsChannel()) Mix_Pause(channel_);
}

void AudioSource::UnPause() {
  if (!paused_ || !started_) return;
  Audio& audio = Audio::Get();
  paused_ = false;
  // The output was closed or reopened during the pause, so there is nothing to resume and the
  // source ends up stopped.
  if (session_ != audio.Session()) {
    started_ = false;
    return;
  }
  // Leaves the pause out of the elapsed time: started at 10, paused at 12 and resumed at 15, the
  // start becomes 13, so 2 seconds have been played.
  startedAt_ += audio.Now() - pausedAt_;
  if (OwnsChannel()) Mix_Resume(channel_);
}

bool AudioSource::IsPaused() const { return started_ && paused_ && session_ == Audio::Get().Session(); }

bool AudioSource::IsPlaying() const {
  const Audio& audio = Audio::Get();
  if (!started_ || paused_ || !clip_ || session_ != audio.Session()) return false;
  if (audio.HasDevice() && channel_ >= 0)
    return Mix_Playing(channel_) != 0 && Mix_Paused(channel_) == 0 && Mix_GetChunk(channel_) == AsChunk(clip_->chunk_);
  // On the clock a looping sound never ends by itself; it lasts until Stop, Pause or a new
  // session.
  return playingLoop_ || audio.Now() - startedAt_ < static_cast<double>(clip_->Length());
}

void AudioSource::SetVolume(float volume01) {
  volume_ = std::clamp(volume01, 0.f, 1.f);
  if (OwnsChannel()) Mix_Volume(channel_, MixerVolume(volume_));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  // The volumes multiply, 0.5 and 0.5 giving 0.25, and are fixed at the call; a later SetVolume
  // does not reach this sound.
  Audio::Get().PlayOneShot(clip, volume_ * std::clamp(volumeScale, 0.f, 1.f));
}

}  // namespace engine
