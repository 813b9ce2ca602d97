#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound held in memory as 16-bit PCM in the output format (interleaved when stereo).
// Made by Audio::MakeClip; shared by the sources and one-shots that play it.
class AudioClip {
  struct Token {};

 public:
  AudioClip(Token, std::string name, std::vector<int16_t> mono, int sampleRate);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& Name() const { return name_; }
  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  std::size_t Frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
  float Length() const;  // seconds
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  friend class Audio;
  friend class AudioSource;

  // Converts the mono source to rate/channels (no-op when already there).
  void Convert(int rate, int channels);
  void ReleaseChunk();

  std::string name_;
  std::vector<int16_t> mono_;  // kept so the clip survives a device reopened at another rate
  int monoRate_;
  std::vector<int16_t> samples_;
  int rate_ = 0;
  int channels_ = 0;
  void* chunk_ = nullptr;  // the mixer's view of samples_, only while a device is open
};

// One one-shot sound as it was requested, for tests and the replay runner.
struct OneShotRecord {
  std::string name;
  float volume = 0.f;
};

// The process-wide sound output. Headless (or with no usable device) everything behaves and
// is recorded the same, only nothing sounds.
class Audio {
 public:
  static constexpr int kChannels = 16;       // mixer channels
  static constexpr int kSourceChannels = 2;  // the first ones belong to AudioSources
  static constexpr int kRate = 44100;
  static constexpr std::size_t kRecentOneShots = 64;

  static Audio& Get();

  // Returns false only when a real device was asked for and could not be opened; it then runs
  // silent, as headless.
  bool Open(bool headless);
  void Close();
  bool IsOpen() const { return open_; }
  bool HasDevice() const { return device_; }
  int OutputRate() const { return rate_; }
  int OutputChannels() const { return channels_; }

  std::shared_ptr<AudioClip> MakeClip(std::string name, std::vector<int16_t> monoSamples, int sampleRate);

  // Plays a clip once on a free channel (the oldest one-shot is cut when all are busy).
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume01);

  using OneShotListener = std::function<void(const AudioClip&)>;
  void SetOneShotListener(OneShotListener listener) { listener_ = std::move(listener); }
  std::vector<OneShotRecord> RecentOneShots() const;  // oldest first, at most kRecentOneShots
  std::size_t OneShotCount() const { return oneShotCount_; }
  void ClearRecord() { oneShotCount_ = 0; }

  // Headless, a sound ends when its length has passed on the engine's real-time clock (sound
  // does not follow the time scale).
  static double Now();

  // Bumped by each Open and Close; a source's sound belongs to the session it started in.
  unsigned Session() const { return session_; }

 private:
  friend class AudioClip;
  friend class AudioSource;
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Makes sure the clip is in the output format and, with a device, has its mixer chunk.
  bool Prepare(AudioClip& clip);

  bool open_ = false;
  bool device_ = false;
  int rate_ = kRate;
  int channels_ = 2;
  unsigned session_ = 0;
  std::vector<std::weak_ptr<AudioClip>> clips_;
  std::array<OneShotRecord, kRecentOneShots> recent_{};
  std::size_t oneShotCount_ = 0;
  OneShotListener listener_;
};

// One of the engine's sound sources, a mixer channel of its own (0 .. kSourceChannels-1).
class AudioSource {
 public:
  explicit AudioSource(int channel);
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  int Channel() const { return channel_; }
  // A different clip stops what is playing.
  void SetClip(std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> Clip() const { return clip_; }

  // Starts the clip from its beginning; after Pause it continues where it was.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const;
  bool IsPaused() const;

  // Takes effect at the next Play (the mixer cannot change it under a playing sound).
  void SetLoop(bool loop) { loop_ = loop; }
  bool Loop() const { return loop_; }

  // 0..1, applied at once to the playing sound.
  void SetVolume(float volume01);
  float Volume() const { return volume_; }

  // Plays once on a free channel, scaled by this source's volume.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.f);

 private:
  bool OwnsChannel() const;

  int channel_;
  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.f;

  // The sound started by the last Play.
  bool started_ = false;
  bool paused_ = false;
  bool playingLoop_ = false;
  unsigned session_ = 0;
  double startedAt_ = 0.0;  // headless: clock time of the start, moved on by pauses
  double pausedAt_ = 0.0;
};

}  // namespace engine
