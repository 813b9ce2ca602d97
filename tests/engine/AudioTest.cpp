/*
 * Tests sound output, sources and the tone generator without needing real speakers. The headless
 * fixture opens the output with no device, so a source's playing state follows the engine clock
 * and Time::Advance stands in for waiting. Two further tests pick an SDL audio driver through the
 * environment to cover a failed open and a real mixer. The SoundSynth tests look at the samples
 * and note values directly, with no output open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/SoundSynth.h"
#include "engine/Time.h"

using namespace engine;

namespace {

class HeadlessAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    ASSERT_TRUE(Audio::Get().Open(true));
    Audio::Get().ClearRecord();
    // The audio object is shared by all tests, so its record and listener are cleared before use.
    Audio::Get().SetOneShotListener(nullptr);
    // Half a second of tone.
    clip = Audio::Get().MakeClip("beep", SoundSynth::Tone({{440.f, 0.5f, 1.f}}, 22050, Wave::Square), 22050);
  }
  void TearDown() override {
    // A test's listener may capture locals that are gone by now, so it is dropped before the
    // output closes.
    Audio::Get().SetOneShotListener(nullptr);
    Audio::Get().Close();
  }
  std::shared_ptr<AudioClip> clip;
};

TEST_F(HeadlessAudio, ClipIsConvertedToTheOutputFormatKeepingItsLength) {
  EXPECT_EQ(clip->SampleRate(), Audio::kRate);
  EXPECT_EQ(clip->Channels(), 2);
  // The mono tone becomes two channels, so there are two samples per frame.
  EXPECT_EQ(clip->Samples().size(), clip->Frames() * 2);
  EXPECT_NEAR(clip->Length(), 0.5f, 1e-3f);
  EXPECT_EQ(clip->Name(), "beep");
}

TEST_F(HeadlessAudio, SourcePlaysForTheClipLengthOnTheRealTimeClock) {
  AudioSource source(0);
  EXPECT_FALSE(source.IsPlaying());
  source.Play();  // no clip: nothing
  EXPECT_FALSE(source.IsPlaying());

  source.SetClip(clip);
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  Time::timeScale(0.f);  // sound does not freeze with the game
  Time::Advance(0.3);
  EXPECT_TRUE(source.IsPlaying());
  // 0.3 + 0.3 = 0.6 s, past the clip's 0.5 s.
  Time::Advance(0.3);
  EXPECT_FALSE(source.IsPlaying());

  // Play while playing starts again from the beginning.
  source.Play();
  Time::Advance(0.4);
  source.Play();
  // 0.7 s after the first Play but just 0.3 s after the second, so it still sounds. Had the second
  // Play been ignored, the clip would have ended.
  Time::Advance(0.3);
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(HeadlessAudio, LoopPauseAndClipChange) {
  AudioSource source(1);
  source.SetClip(clip);
  source.SetLoop(true);
  EXPECT_TRUE(source.Loop());
  source.Play();
  // Twenty clip lengths: a looping source ends by Stop, not by time.
  Time::Advance(10.0);
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());

  // Pause keeps the position; Play after a pause continues.
  source.SetLoop(false);
  source.Play();
  Time::Advance(0.3);
  source.Pause();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(source.IsPaused());
  Time::Advance(5.0);
  source.Play();
  EXPECT_FALSE(source.IsPaused());
  // 0.3 s before the pause and 0.15 s after make 0.45 of 0.5 s; the 5 s spent paused do not count.
  // The next 0.1 s takes it past the end.
  Time::Advance(0.15);
  EXPECT_TRUE(source.IsPlaying());
  Time::Advance(0.1);
  EXPECT_FALSE(source.IsPlaying());

  // Another clip stops the sound; the same clip does not.
  source.Play();
  source.SetClip(clip);
  EXPECT_TRUE(source.IsPlaying());
  source.SetClip(Audio::Get().MakeClip("other", std::vector<int16_t>(100, 0), 44100));
  EXPECT_FALSE(source.IsPlaying());

  // Closing the output ends every sound.
  source.SetClip(clip);
  source.SetLoop(true);
  source.Play();
  Audio::Get().Close();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(HeadlessAudio, VolumeIsClampedToZeroOne) {
  AudioSource source(0);
  EXPECT_FLOAT_EQ(source.Volume(), 1.f);
  // Values out of range go to the nearer end: 5 becomes 1 and -1 becomes 0.
  for (auto [in, out] : std::vector<std::pair<float, float>>{{0.7f, 0.7f}, {5.f, 1.f}, {-1.f, 0.f}, {0.f, 0.f}}) {
    source.SetVolume(in);
    EXPECT_FLOAT_EQ(source.Volume(), out) << in;
  }
}

TEST_F(HeadlessAudio, OneShotsAreRecordedWithTheirVolumeInOrder) {
  std::vector<std::string> heard;
  Audio::Get().SetOneShotListener([&](const AudioClip& c) { heard.push_back(c.Name()); });
  auto other = Audio::Get().MakeClip("boom", std::vector<int16_t>(441, 1000), 44100);

  AudioSource source(1);
  source.SetVolume(0.6f);
  source.PlayOneShot(clip);
  // The call's volume multiplies the source's: 0.6 * 0.5 = 0.3 is what gets recorded.
  source.PlayOneShot(other, 0.5f);
  source.SetVolume(0.f);
  source.PlayOneShot(clip);  // silent, but still played
  // A null clip is ignored: it reaches neither the listener nor the record, which stays at three
  // entries.
  Audio::Get().PlayOneShot(nullptr, 1.f);

  EXPECT_EQ(heard, (std::vector<std::string>{"beep", "boom", "beep"}));
  const auto recent = Audio::Get().RecentOneShots();
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(recent[1].name, "boom");
  EXPECT_FLOAT_EQ(recent[0].volume, 0.6f);
  EXPECT_FLOAT_EQ(recent[1].volume, 0.3f);
  EXPECT_FLOAT_EQ(recent[2].volume, 0.f);

  // The ring keeps the newest ones, oldest first.
  for (std::size_t i = 0; i < Audio::kRecentOneShots; ++i) Audio::Get().PlayOneShot(other, 1.f);
  const auto ring = Audio::Get().RecentOneShots();
  // The count goes on past the ring's size, so it includes the three plays that the ring has since
  // dropped.
  EXPECT_EQ(Audio::Get().OneShotCount(), Audio::kRecentOneShots + 3);
  ASSERT_EQ(ring.size(), Audio::kRecentOneShots);
  EXPECT_EQ(ring.front().name, "boom");
  EXPECT_FLOAT_EQ(ring.back().volume, 1.f);
}

TEST(AudioDevice, MissingDeviceLogsAndRunsSilent) {
  // SDL reads this variable when it opens audio, so it has to be set before Open and removed
  // afterwards, or later tests would inherit the driver.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  // Open reports the failure, yet clips and sources still work, timed by the engine clock as in
  // headless mode.
  EXPECT_FALSE(Audio::Get().Open(false));
  EXPECT_FALSE(Audio::Get().HasDevice());
  EXPECT_TRUE(log.Contains("running silent"));

  Time::Reset();
  AudioSource source(0);
  source.SetClip(Audio::Get().MakeClip("tone", SoundSynth::Tone({{880.f, 0.2f, 1.f}}, 44100, Wave::Triangle), 44100));
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  Time::Advance(0.25);
  EXPECT_FALSE(source.IsPlaying());
  Audio::Get().Close();
  unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioDevice, DummyDevicePlaysThroughTheMixer) {
  // SDL's dummy driver accepts sound and discards it, so the mixer path runs on machines without a
  // sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(Audio::Get().Open(false));
  ASSERT_TRUE(Audio::Get().HasDevice());
  // Five seconds is long enough that the clip does not run out by itself while the checks below
  // run.
  auto clip = Audio::Get().MakeClip("long", SoundSynth::Tone({{440.f, 5.f, 0.5f}}, 22050, Wave::Pulse25), 22050);
  EXPECT_EQ(clip->SampleRate(), Audio::Get().OutputRate());
  EXPECT_EQ(clip->Channels(), Audio::Get().OutputChannels());

  AudioSource music(0);
  music.SetClip(clip);
  music.SetVolume(0.5f);
  music.Play();
  EXPECT_TRUE(music.IsPlaying());
  music.Pause();
  EXPECT_FALSE(music.IsPlaying());
  music.Play();
  EXPECT_TRUE(music.IsPlaying());

  // One-shots never take the sources' channels.
  for (int i = 0; i < Audio::kChannels * 2; ++i) music.PlayOneShot(clip);
  // Twice kChannels one-shots ask for far more voices than there are channels, and the music still
  // keeps its own.
  EXPECT_TRUE(music.IsPlaying());
  music.Stop();
  EXPECT_FALSE(music.IsPlaying());

  Audio::Get().Close();
  unsetenv("SDL_AUDIODRIVER");
  // A clip made while open still plays after the output is reopened.
  ASSERT_TRUE(Audio::Get().Open(true));
  Time::Reset();
  // The source kept its clip across Close, so no new SetClip is needed.
  music.Play();
  EXPECT_TRUE(music.IsPlaying());
  Audio::Get().Close();
}

// ---- SoundSynth ----

int SignChanges(const std::vector<int16_t>& s) {
  // Zeros are skipped and the last nonzero sign is remembered: 5, 0, -3 counts one change and 5,
  // 0, 5 none.
  int changes = 0, last = 0;
  for (int16_t v : s) {
    const int sign = (v > 0) - (v < 0);
    if (sign != 0 && last != 0 && sign != last) ++changes;
    if (sign != 0) last = sign;
  }
  return changes;
}

TEST(SoundSynth, WavesHaveTheNotesPitchAndLength) {
  for (Wave wave : {Wave::Square, Wave::Pulse25, Wave::Pulse12, Wave::Triangle}) {
    const auto s = SoundSynth::Tone({{440.f, 1.f, 1.f}}, 44100, wave);
    ASSERT_EQ(s.size(), 44100u);
    // Each cycle changes sign twice, so 440 Hz for one second gives about 880. Noise is left out
    // of this test, as it has no pitch to count.
    EXPECT_NEAR(SignChanges(s), 880, 3) << static_cast<int>(wave);
  }
  const auto two = SoundSynth::Tone({{220.f, 0.5f, 1.f}, {0.f, 0.25f, 1.f}, {880.f, 0.5f, 1.f}}, 8000, Wave::Square);
  // At 8000 samples a second the notes take 4000, 2000 and 4000 samples, which are the ranges
  // checked below.
  ASSERT_EQ(two.size(), 10000u);
  EXPECT_NEAR(SignChanges(std::vector<int16_t>(two.begin(), two.begin() + 4000)), 220, 3);
  for (std::size_t i = 4000; i < 6000; ++i) ASSERT_EQ(two[i], 0) << i;  // the rest is silent
  EXPECT_NEAR(SignChanges(std::vector<int16_t>(two.begin() + 6000, two.end())), 880, 3);
}

TEST(SoundSynth, EveryNoteFadesInAndOutWithinHeadroom) {
  for (Wave wave : {Wave::Square, Wave::Pulse25, Wave::Pulse12, Wave::Triangle, Wave::Noise}) {
    const auto s = SoundSynth::Tone({{523.25f, 0.1f, 1.f}, {659.25f, 0.1f, 1.f}}, 44100, wave);
    ASSERT_EQ(s.size(), 8820u);
    // Each note is 4410 samples long. 4409 and 4410 are the seam between the two, where a note not
    // faded to zero would click.
    for (std::size_t edge : {std::size_t{0}, std::size_t{4409}, std::size_t{4410}, std::size_t{8819}})
      EXPECT_EQ(s[edge], 0) << static_cast<int>(wave) << " at " << edge;
    // The first samples rise gently: no jump to full scale.
    EXPECT_LT(std::abs(s[1]), 1000) << static_cast<int>(wave);
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // The lower bound keeps an almost silent result from passing; the extra 1 below allows for
    // rounding.
    EXPECT_GT(peak, 20000) << static_cast<int>(wave);
    EXPECT_LE(peak, static_cast<int>(SoundSynth::kPeak * 32767) + 1) << static_cast<int>(wave);
  }
  EXPECT_TRUE(SoundSynth::Tone({{440.f, 1.f, 1.f}}, 0, Wave::Square).empty());
  EXPECT_TRUE(SoundSynth::Tone({{440.f, -1.f, 1.f}}, 44100, Wave::Square).empty());
}

TEST(SoundSynth, NoteNames) {
  // A name is a capital letter, an optional # or b, and one octave digit; other text gives 0, as a
  // rest does. The accidental does not change the octave digit's meaning: E#4 sounds as F4, and
  // Cb4 as the B below C4.
  const std::vector<std::pair<const char*, float>> cases = {
      {"A4", 440.f},   {"C4", 261.626f}, {"F#5", 739.989f}, {"Bb3", 233.082f}, {"A#3", 233.082f},
      {"C0", 16.352f}, {"B8", 7902.13f}, {"E#4", 349.228f}, {"Cb4", 246.942f}, {"A", 0.f},
      {"H4", 0.f},     {"a4", 0.f},      {"C#", 0.f},       {"C44", 0.f},      {"Cx4", 0.f},
      {"", 0.f},       {"C-1", 0.f},     {"R", 0.f},
  };
  for (const auto& [name, freq] : cases) EXPECT_NEAR(SoundSynth::NoteFreq(name), freq, 0.01f) << name;
}

TEST(SoundSynth, MelodyText) {
  LogCapture log;
  // A number after the colon multiplies the 0.25 s beat: 2 gives 0.5 s and 0.5 gives 0.125 s. The
  // unknown note and the bad length are logged and dropped, which leaves four of the six entries.
  const auto notes = SoundSynth::Melody("C4 E4:2  R:0.5 G#4 X9 C4:zz", 0.25f, 0.8f);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_NEAR(notes[0].freqHz, 261.626f, 0.01f);
  EXPECT_FLOAT_EQ(notes[1].seconds, 0.5f);
  EXPECT_FLOAT_EQ(notes[2].freqHz, 0.f);
  EXPECT_FLOAT_EQ(notes[2].seconds, 0.125f);
  EXPECT_NEAR(notes[3].freqHz, 415.305f, 0.01f);
  EXPECT_FLOAT_EQ(notes[3].volume, 0.8f);
  EXPECT_TRUE(log.Contains("X9"));
  EXPECT_TRUE(log.Contains("C4:zz"));
}

}  // namespace
