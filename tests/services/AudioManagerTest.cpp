/*
 * Exercises the audio manager inside the full game scene: volumes and their stored copies, the
 * sound switch, music and effect playback, delayed and looping effects, and the state record. The
 * fixture builds the scene on demand and advances it in frames or seconds, while tests read
 * results from the manager, its two sources, the preference store and the engine's list of
 * one-shots. Start-up matters to the order: both volumes are zero until the first step restores
 * the switch, so most tests step past it before acting. Several tests swap the clip tables for
 * short generated clips, which makes playback times predictable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/AudioManager.h"
#include "support/GameFixture.h"

namespace {

// The real scene on an in-memory store, with a way to quit and start the game again on that store.
class Sound : public GameFixture {
 protected:
  // Goes through Build on each access, so a test can inspect the manager before any frame has run.
  // Tests change the clip tables and read them back through later calls, so a repeated Build must
  // leave an existing scene alone.
  AudioManager& audio() {
    Build();
    return *AudioManager::instance();
  }
  // Tears down the driver and loop before the scene, then clears the scheduler and resources so
  // that no routine or cached asset reaches the next run. The preference store is left untouched,
  // which is what carries the volumes over.
  void Restart() {
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Resources::Clear();
    Build();
  }
  // Past the start-up step and the start sequence's first music.
  void Started() { Step(2); }
  // Every sample has the same value, so two clips of equal length differ only by name and
  // identity; 0.1 s gives about 4410 samples.
  static std::shared_ptr<engine::AudioClip> Clip(const std::string& name, double seconds) {
    return engine::Audio::Get().MakeClip(name, std::vector<int16_t>(static_cast<size_t>(seconds * 44100), 1000), 44100);
  }
  // The -1 default lies outside the valid volumes, so a missing key cannot pass for a stored zero.
  float Stored(const char* key) { return engine::Prefs::Current().GetFloat(key, -1.f); }
  std::string LastOneShot() {
    auto shots = engine::Audio::Get().RecentOneShots();
    return shots.empty() ? std::string() : shots.back().name;
  }
};

TEST_F(Sound, AFirstStartOnAnEmptyStoreTurnsTheSoundOn) {
  EXPECT_EQ(audio().BGMVolume(), 0.f);  // silent until the start-up step restores the switch
  EXPECT_EQ(audio().SFXVolume(), 0.f);
  Step(1);
  EXPECT_TRUE(gm().IsSound());
  EXPECT_EQ(audio().BGMVolume(), 0.7f);
  EXPECT_EQ(audio().SFXVolume(), 0.6f);
  EXPECT_EQ(audio().bgm.Volume(), 0.7f);
  EXPECT_EQ(audio().sfxLoop.Volume(), 0.6f);
  EXPECT_EQ(Stored("BGMVolume"), 0.7f);
  EXPECT_EQ(Stored("SFXVolume"), 0.6f);
}

TEST_F(Sound, TheSwitchSurvivesARestartThroughTheStoredMusicVolume) {
  Step(1);
  gm().IsSound(false);
  EXPECT_EQ(Stored("BGMVolume"), 0.f);
  Restart();
  Step(1);
  EXPECT_FALSE(gm().IsSound());
  EXPECT_EQ(audio().BGMVolume(), 0.f);
  EXPECT_EQ(audio().SFXVolume(), 0.f);
  ASSERT_TRUE(gui().sound);
  EXPECT_TRUE(gui().sound->activeSelf());  // the sound-off indicator

  // No frame runs between the switch and the restart, so the volume has to be stored within the
  // call itself.
  gm().IsSound(true);
  Restart();
  Step(1);
  EXPECT_TRUE(gm().IsSound());
  EXPECT_EQ(audio().SFXVolume(), 0.6f);

  // Only the exact maximum means on.
  engine::Prefs::Current().SetFloat("BGMVolume", 0.69f);
  Restart();
  Step(1);
  EXPECT_FALSE(gm().IsSound());
  // Start-up writes the off state back, so the stored 0.69 becomes 0 rather than lingering.
  EXPECT_EQ(Stored("BGMVolume"), 0.f);
}

TEST_F(Sound, VolumesAreClampedToTheirMaximumsAndStored) {
  Started();
  struct Case {
    bool music;
    float written, kept;
  };
  // The two limits are separate: 0.65 would be allowed for music but is cut to 0.6 for effects.
  for (Case c : {Case{true, 5.f, 0.7f}, Case{true, -1.f, 0.f}, Case{true, 0.3f, 0.3f}, Case{false, 0.65f, 0.6f},
                 Case{false, 1.f, 0.6f}, Case{false, -0.5f, 0.f}}) {
    SCOPED_TRACE(std::string(c.music ? "music " : "effects ") + std::to_string(c.written));
    if (c.music) {
      audio().BGMVolume(c.written);
      EXPECT_EQ(audio().BGMVolume(), c.kept);
      EXPECT_EQ(audio().bgm.Volume(), c.kept);
      EXPECT_EQ(Stored("BGMVolume"), c.kept);
    } else {
      audio().SFXVolume(c.written);
      EXPECT_EQ(audio().SFXVolume(), c.kept);
      EXPECT_EQ(audio().sfxLoop.Volume(), c.kept);
      EXPECT_EQ(Stored("SFXVolume"), c.kept);
    }
  }
}

TEST_F(Sound, PlayingTheTrackAlreadyPlayingStartsItAgain) {
  Started();
  audio().bgmClips = {{BGMType::Home, Clip("one second", 1.0)}};
  audio().PlayBGM(BGMType::Home);
  Seconds(0.5);
  audio().PlayBGM(BGMType::Home);
  Seconds(0.7);
  EXPECT_TRUE(audio().bgm.IsPlaying());  // 1.2 s after the first start, 0.7 s into the second
  // Now 1.1 s into the second start, past the end of the one-second clip.
  Seconds(0.4);
  EXPECT_FALSE(audio().bgm.IsPlaying());
  EXPECT_FALSE(audio().bgm.Loop());  // the jingles do not loop
}

TEST_F(Sound, PauseResumeAndStopOfTheMusic) {
  Started();
  audio().bgmClips = {{BGMType::Start, Clip("one second", 1.0)}};
  audio().PlayBGM(BGMType::Start);
  Seconds(0.5);
  audio().PauseBGM();
  EXPECT_FALSE(audio().bgm.IsPlaying());
  // Longer than the whole clip, so a pause that let the position run on would leave nothing to
  // resume.
  Seconds(3.0);
  audio().ResumeBGM();  // continues the paused clip: half a second left
  EXPECT_TRUE(audio().bgm.IsPlaying());
  Seconds(0.4);
  EXPECT_TRUE(audio().bgm.IsPlaying());
  // 0.5 s before the pause plus 0.6 s after it exceeds the clip's one second.
  Seconds(0.2);
  EXPECT_FALSE(audio().bgm.IsPlaying());
  audio().PlayBGM(BGMType::Start);
  audio().StopBGM();
  EXPECT_FALSE(audio().bgm.IsPlaying());
}

TEST_F(Sound, TheFirstMatchingEntryOfATableIsUsed) {
  Started();
  auto first = Clip("first", 0.1), second = Clip("second", 0.1);
  audio().sfxClips = {{SFXType::Move, first}, {SFXType::Move, second}};
  audio().bgmClips = {{BGMType::Reset, first}, {BGMType::Reset, second}};
  EXPECT_EQ(audio().GetSFXClip(SFXType::Move), first);
  EXPECT_EQ(audio().GetBGMClip(BGMType::Reset), first);
  audio().PlaySFX(SFXType::Move);
  EXPECT_EQ(LastOneShot(), "first");
  audio().PlayBGM(BGMType::Reset);
  EXPECT_EQ(audio().bgm.Clip(), first);
}

TEST_F(Sound, ATypeWithoutAClipPlaysNothingAndSaysNothing) {
  Started();
  audio().bgmClips.clear();
  audio().ClearRecord();
  // Start-up may already have played effects, so the check compares against this count rather than
  // zero.
  const size_t shots = engine::Audio::Get().OneShotCount();
  engine::LogCapture log;
  audio().PlaySFX(SFXType::None);
  // A value outside the enum must be handled like a type with no entry.
  audio().PlaySFX(static_cast<SFXType>(42));
  audio().PlaySFXLoop(SFXType::None, true);
  audio().PlayBGM(BGMType::Home);
  EXPECT_EQ(engine::Audio::Get().OneShotCount(), shots);
  EXPECT_FALSE(audio().sfxLoop.IsPlaying());
  EXPECT_FALSE(audio().bgm.IsPlaying());
  EXPECT_TRUE(audio().PlayedSFX().empty());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(audio().StateJson()["bgm"].is_null());
}

TEST_F(Sound, OneShotsTakeTheEffectVolumeOfTheMomentEvenWhenSilent) {
  Build();
  audio().PlaySFX(SFXType::Move);  // before the switch is restored: spawned, at volume 0
  EXPECT_EQ(engine::Audio::Get().RecentOneShots().back().volume, 0.f);
  Started();
  audio().PlaySFX(SFXType::Rotate);
  EXPECT_FLOAT_EQ(engine::Audio::Get().RecentOneShots().back().volume, 0.6f);
  gm().IsSound(false);
  // If a silent effect were skipped, the newest one-shot would still be Rotate at 0.6 and the next
  // check would fail.
  audio().PlaySFX(SFXType::Score);
  EXPECT_EQ(engine::Audio::Get().RecentOneShots().back().volume, 0.f);
  EXPECT_EQ(LastOneShot(), "sfx/Score");
}

TEST_F(Sound, ADelayedEffectWaitsScaledTimeAndUsesTheVolumeWhenItSounds) {
  Started();
  audio().ClearRecord();
  audio().PlaySFX(SFXType::Button, 0.5f);
  // The half-second delay falls due on the 30th frame: 29 here and one after the freeze.
  Step(29);
  EXPECT_TRUE(audio().PlayedSFX().empty());
  engine::Time::timeScale(0.f);  // frozen: the wait stands still
  Step(120);
  EXPECT_TRUE(audio().PlayedSFX().empty());
  engine::Time::timeScale(1.f);
  // Switched off after the request but before the effect sounds, so a volume captured at the
  // request would show up as 0.6.
  gm().IsSound(false);
  Step(1);
  ASSERT_EQ(audio().PlayedSFX(), std::vector<SFXType>{SFXType::Button});
  EXPECT_EQ(engine::Audio::Get().RecentOneShots().back().volume, 0.f);
}

TEST_F(Sound, TheLoopSourcePlaysAnEffectWithTheRequestedLoopFlag) {
  Started();
  audio().sfxClips = {{SFXType::InGround, Clip("short", 0.1)}};
  audio().PlaySFXLoop(SFXType::InGround, true);
  EXPECT_TRUE(audio().sfxLoop.Loop());
  // Ten times the clip's length, so only looping can keep the source playing.
  Seconds(1.0);
  EXPECT_TRUE(audio().sfxLoop.IsPlaying());
  audio().StopSFXLoop();
  EXPECT_FALSE(audio().sfxLoop.IsPlaying());
  audio().PlaySFXLoop(SFXType::InGround, false);
  Seconds(0.2);
  EXPECT_FALSE(audio().sfxLoop.IsPlaying());
}

TEST_F(Sound, TheStateRecordNamesTheMusicAndTheRecentEffects) {
  Started();
  audio().ClearRecord();
  audio().PlayBGM(BGMType::Start);
  audio().PlaySFX(SFXType::Move);
  audio().PlaySFX(SFXType::InGround);
  nlohmann::ordered_json s = audio().StateJson();
  // The volumes are floats widened to double, hence the long decimals, and the ordered JSON type
  // fixes the key order this exact comparison depends on.
  EXPECT_EQ(s.dump(), R"({"bgm":"Start","bgmPlaying":true,"bgmVolume":0.699999988079071,)"
                      R"("sfxVolume":0.6000000238418579,"sfx":["Move","InGround"]})");
  // The last pass has i = 299, which is odd, so Rotate ends the record; Score comes first only if
  // the kept length is even.
  for (int i = 0; i < 300; ++i) audio().PlaySFX(i % 2 ? SFXType::Rotate : SFXType::Score);
  std::vector<SFXType> played = audio().PlayedSFX();
  ASSERT_EQ(played.size(), AudioManager::kSfxRecord);
  EXPECT_EQ(played.back(), SFXType::Rotate);  // the most recent are kept, in order
  EXPECT_EQ(played.front(), SFXType::Score);
  // The total is not capped with the record: 2 earlier effects plus 300 from the loop.
  EXPECT_EQ(audio().PlayedSFXCount(), 302u);
}

TEST_F(Sound, TheSceneHasOurOwnClipForEveryTypeAndTheEnumsKeepTheirValues) {
  struct S {
    SFXType type;
    int value;
    const char* name;
  };
  // This list is written by hand, so a new effect type is not checked until it is added here.
  for (S s : {S{SFXType::None, -1, "None"}, S{SFXType::Move, 0, "Move"}, S{SFXType::Rotate, 1, "Rotate"},
              S{SFXType::Score, 2, "Score"}, S{SFXType::GameOver, 3, "GameOver"}, S{SFXType::Button, 4, "Button"},
              S{SFXType::InGround, 5, "InGround"}}) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(static_cast<int>(s.type), s.value);
    EXPECT_STREQ(SFXTypeName(s.type), s.name);
    auto clip = audio().GetSFXClip(s.type);
    if (s.type == SFXType::None) {
      EXPECT_EQ(clip, nullptr);
    } else {
      ASSERT_NE(clip, nullptr);
      EXPECT_GT(clip->Length(), 0.01f);
      EXPECT_LT(clip->Length(), 1.5f);  // a bleep, not a tune
    }
  }
  struct B {
    BGMType type;
    int value;
    const char* name;
  };
  for (B b : {B{BGMType::Home, 0, "Home"}, B{BGMType::Reset, 1, "Reset"}, B{BGMType::Start, 2, "Start"}}) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(static_cast<int>(b.type), b.value);
    EXPECT_STREQ(BGMTypeName(b.type), b.name);
    auto clip = audio().GetBGMClip(b.type);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->Length(), 0.5f);
    EXPECT_LT(clip->Length(), 5.f);
  }
  // Catches one recording being used for both entries, which the length checks above would accept.
  EXPECT_NE(audio().GetBGMClip(BGMType::Home)->Samples(), audio().GetBGMClip(BGMType::Reset)->Samples());
}

}  // namespace
