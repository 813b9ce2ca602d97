/*
 * Plays a session with no window: it reads the script, sets up an offscreen surface, the services
 * and the scene, then carries out the script line by line, or runs a given number of frames when
 * there is none. Execute turns a line into a queued event, a posted action or a direct change.
 * Queued work waits for a frame, and frames are run by RunFrames alone, which also notices signals
 * and a quit asked for by the game. Run leaves through Shutdown on each path, because globals
 * point into the runner's members.
 */
#include "app/ReplayRunner.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "app/Script.h"
#include "app/Setup.h"
#include "app/StateDump.h"
#include "content/KeyBindings.h"
#include "content/Look.h"
#include "content/MainScene.h"
#include "content/SceneBuilder.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Frame.h"
#include "engine/Graphics.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Quoted.h"
#include "engine/Random.h"
#include "engine/RegularFile.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Slider.h"
#include "engine/TextField.h"
#include "engine/Toggle.h"
#include "engine/Tween.h"
#include "services/AdSdk.h"
#include "services/HouseAdSdk.h"
#include "services/ScriptedAdSdk.h"

namespace {

// SIGINT/SIGTERM end a run as closing the app would: quit handlers run (a game in play is saved).
std::atomic<int> g_signal{0};
// Only stores the number: a handler may interrupt anything, so the quit event is delivered later,
// by RunFrames, between two frames.
void OnSignal(int signal) { g_signal = signal; }

// Counts a script line may ask for: frames are run as an int, and a wait of S seconds is S x 60
// frames.
constexpr long long kMaxFrames = std::numeric_limits<int32_t>::max();
constexpr double kAnswerWaitSeconds = 10.0;  // a recorded answer that does not come is logged, and the run goes on
// Whole seconds that still fit the frame limit: 2147483647 / 60 is 35791394, and that many seconds
// are 2147483640 frames, so the cast to int in the wait command cannot overflow.
constexpr double kMaxSeconds = static_cast<double>(kMaxFrames / 60);

std::optional<double> Seconds(const std::string& text) {
  auto seconds = ParseDouble(text);
  if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) return std::nullopt;
  return seconds;
}
std::string SecondsWanted(const std::string& text) {
  return "takes a number of seconds from 0 to " + std::to_string(static_cast<long long>(kMaxSeconds)) + ", not " +
         engine::Quoted(text);
}

// One run of the game: RunHeadless makes it, runs it once and drops it. It keeps a reference to
// the options, which must outlive it.
class Runner {
 public:
  explicit Runner(const Options& options) : options_(options) {}

  // Returns 0 at a normal end, 2 for an error, and 128 plus the signal's number when one stopped
  // the run, so SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  int Run() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string error;
    // The script is read before the data folder is touched: a wrong path leaves nothing behind.
    std::vector<ScriptLine> script;
    if (!options_.script.empty()) {
      auto read = ReadScript(options_.script, error);
      if (!read) return Fail(error);
      script = std::move(*read);
    }
    if (!Prepare(error)) return Fail(error);
    // The engine is built on the scene and the driver on the engine, so they are made in this
    // order and taken down in reverse.
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
    driver_ = std::make_unique<engine::HeadlessDriver>(*loop_);
    if (options_.houseAds) {
      // The window's own network, opening on its first creatives so the window shows the same.
      if (HouseAdSdk* house = HouseAdSdk::InUse()) house->NextCreatives(0, 0);
    } else {
      AdSdk::SetCurrent(&ads_);  // the script decides how every ad load ends
    }
    // The ad network is chosen above, before the scene is built, so an ad asked for during the
    // build already meets it.
    BuildMainScene(*scene_, &graphics_);
    events_ = std::make_unique<engine::EventSystem>(*loop_, engine::View2D{look::kDesignWidth, look::kDesignHeight});

    if (options_.script.empty()) {
      RunFrames(options_.frames);
    } else {
      for (const ScriptLine& line : script) {
        std::string why;
        if (!Execute(line, why))
          return Fail(engine::Printable(options_.script, engine::kQuotedPathLimit) + ":" + std::to_string(line.number) + ": " + why);
        // A quit is a normal end: the lines after it are skipped, but the state and the picture
        // are still written below.
        if (quit_) break;
      }
    }
    // A run stopped by a signal writes neither the final state nor the final picture; files the
    // script asked for earlier stay.
    if (g_signal != 0) {
      Shutdown();
      return 128 + g_signal;
    }
    if (!options_.stateFile.empty() && !WriteState(options_.stateFile, error)) return Fail(error);
    if (!options_.screenshotFile.empty() && !WriteScreenshot(options_.screenshotFile, error)) return Fail(error);
    Shutdown();
    return 0;
  }

 private:
  // Also called before Prepare has made anything, so Shutdown must cope with members that are
  // still empty.
  int Fail(const std::string& message) {
    std::fprintf(stderr, "stackwell: %s\n", message.c_str());
    Shutdown();
    return 2;
  }

  // Takes the parts down in reverse order of making, then clears the globals. The current ad SDK
  // and the render context are pointers to ads_ and graphics_, which die with this Runner, so
  // leaving them set would leave dangling pointers behind.
  void Shutdown() {
    events_.reset();
    driver_.reset();
    loop_.reset();
    scene_.reset();
    AdSdk::SetCurrent(nullptr);
    engine::Prefs::Current().Close();
    engine::Audio::Get().Close();
    engine::RenderTexture::active(nullptr);
    engine::RenderContext::Set(nullptr, {});
  }

  // Sets up what the scene needs before it is built; on false, error holds the reason for Fail.
  // The size is checked before it reaches the screen and the surface.
  bool Prepare(std::string& error) {
    engine::Log::SetRecording(true);
    engine::Device::SetRecordOnly(true);
    if (options_.width <= 0 || options_.height <= 0) {
      error = "--size must be WxH with positive numbers";
      return false;
    }
    engine::Screen::Set(options_.width, options_.height);
    if (!graphics_.InitOffscreen(options_.width, options_.height)) {
      error = "cannot make an offscreen surface of the given size";
      return false;
    }
    engine::RenderContext::Set(&graphics_, engine::View2D{look::kDesignWidth, look::kDesignHeight});
    engine::Audio::Get().Open(true);
    return ApplyCommonOptions(options_, error);
  }

  // Carries out one line; false, with the reason in why, ends the run. Arguments are checked
  // before anything is posted, pushed or changed, so a wrong line has no partial effect. Most
  // input commands only queue their work and leave the frame to a later frames or wait line; click
  // and widget run one frame themselves.
  bool Execute(const ScriptLine& line, std::string& why) {
    const std::string& c = line.command;
    auto needArgs = [&](size_t n) {
      if (line.args.size() == n) return true;
      why = c + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
      return false;
    };
    if (c == "frames") {
      if (!needArgs(1)) return false;
      auto n = ParseInt(line.args[0]);
      if (!n || *n < 0 || *n > kMaxFrames)
        return (why = "frames takes a whole number of frames from 0 to " + std::to_string(kMaxFrames) + ", not " +
                      engine::Quoted(line.args[0]),
                false);
      RunFrames(static_cast<int>(*n));
    } else if (c == "wait") {
      if (!needArgs(1)) return false;
      auto seconds = Seconds(line.args[0]);
      if (!seconds) return (why = "wait " + SecondsWanted(line.args[0]), false);
      // Rounded to the nearest frame: 0.5 s is 30 frames, 0.01 s (0.6) is 1 and 0.008 s (0.48) is
      // 0.
      RunFrames(static_cast<int>(std::lround(*seconds * 60.0)));
    } else if (c == "sleep") {
      // Real seconds with no frames: lets a process test catch the game at a known point.
      if (!needArgs(1)) return false;
      auto seconds = Seconds(line.args[0]);
      if (!seconds) return (why = "sleep " + SecondsWanted(line.args[0]), false);
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(*seconds);
      // Slept in pieces of 10 ms so that a signal cuts the wait short.
      while (std::chrono::steady_clock::now() < until && g_signal == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Runs no frame, but delivers the quit if a signal ended the sleep.
      RunFrames(0);
    } else if (c == "answers") {
      // A recorded window's answers: from here on an answer is delivered only in the frame the
      // window had it in; these transfers' answers are waited for (real time) and come next frame.
      std::vector<uint64_t> transfers;
      // No numbers at all is valid: the recorder's first answers line is bare, and from then on an
      // answer comes only when a later line names it.
      for (const std::string& a : line.args) {
        auto id = ParseInt(a);
        if (!id || *id <= 0) return (why = "answers takes transfer numbers, not " + engine::Quoted(a), false);
        transfers.push_back(static_cast<uint64_t>(*id));
      }
      if (!engine::HttpClient::Current().DeliverOnly(transfers, kAnswerWaitSeconds))
        engine::Log::Error("Replay: an answer the recorded window had did not come within " +
                           std::to_string(static_cast<int>(kAnswerWaitSeconds)) + " s");
    } else if (c == "background" || c == "foreground" || c == "quit") {
      if (!needArgs(0)) return false;
      engine::InputEvent e{};
      e.type = c == "background" ? engine::InputEvent::Type::Background
               : c == "foreground" ? engine::InputEvent::Type::Foreground
                                   : engine::InputEvent::Type::Quit;
      // Delivered, not pushed: after quit no further frame runs in which a queued event could
      // arrive.
      loop_->Deliver(e);
      quit_ = c == "quit";
    } else if (c == "set") {
      if (!needArgs(1)) return false;
      return SetStoreKey(line.args[0], why);
    } else if (c == "state") {
      if (!needArgs(1)) return false;
      return WriteState(line.args[0], why);
    } else if (c == "screenshot") {
      if (!needArgs(1)) return false;
      return WriteScreenshot(line.args[0], why);
    } else if (c == "press" || c == "release" || c == "click") {
      if (!needArgs(1)) return false;
      engine::GameObject* button = FindButton(line.args[0]);
      if (!button) return (why = "no button named " + engine::Quoted(line.args[0]), false);
      // Held by a Ref, since the action runs later and the object may be gone by then; WidgetValue
      // tests its Ref for the same reason.
      engine::Ref<engine::GameObject> target(button);
      bool down = c != "release", up = c != "press";
      loop_->PostAction([target, down, up] {
        if (down) engine::EventSystem::PressObject(target.get());
        if (up) engine::EventSystem::ReleaseObject(target.get());
      });
      // A click runs its own frame, so the next line sees its effect; press and release wait for
      // the script's next frame.
      if (c == "click") RunFrames(1);
    } else if (c == "key") {
      // A key's name may be two words ("Left Shift", "Keypad 1"), as the recorder writes them.
      if (line.args.empty() || line.args.size() > 2) return (why = "key takes a key name", false);
      // The line was split at blank space, so the two words are joined again: Left and Shift give
      // "Left Shift".
      const std::string name = line.args.size() == 2 ? line.args[0] + " " + line.args[1] : line.args[0];
      auto key = name == "Back" ? std::optional<int>(engine::Key::AcBack) : KeyBindings::KeyByName(name);
      if (!key) return (why = "unknown key " + engine::Quoted(name), false);
      engine::InputEvent e{};
      e.key = *key;
      e.type = engine::InputEvent::Type::KeyDown;
      // Both edges wait in the queue for the same frame; a key held over several frames takes
      // keydown, frames and keyup lines.
      loop_->PushEvent(e);
      e.type = engine::InputEvent::Type::KeyUp;
      loop_->PushEvent(e);
    } else if (c == "keydown" || c == "keyup") {
      // One edge of a key, as a window receives it; "repeat" marks the system's auto-repeat.
      const bool repeat = line.args.size() >= 2 && line.args.back() == "repeat";
      // The mark is not part of the name: "Left Shift repeat" has three words and leaves 2. It is
      // looked for only from two words up, so a lone repeat is read as a key name.
      const size_t words = line.args.size() - (repeat ? 1 : 0);
      if (words < 1 || words > 2) return (why = c + " takes a key name and optionally repeat", false);
      const std::string name = words == 2 ? line.args[0] + " " + line.args[1] : line.args[0];
      auto key = name == "Back" ? std::optional<int>(engine::Key::AcBack) : KeyBindings::KeyByName(name);
      if (!key) return (why = "unknown key '" + name + "'", false);
      engine::InputEvent e{};
      e.key = *key;
      e.repeat = repeat;
      e.type = c == "keydown" ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
      loop_->PushEvent(e);
    } else if (c == "focus") {
      if (!needArgs(1)) return false;
      if (line.args[0] != "lost" && line.args[0] != "gained") return (why = "focus takes lost or gained", false);
      engine::InputEvent e{};
      e.type = line.args[0] == "lost" ? engine::InputEvent::Type::FocusLost : engine::InputEvent::Type::FocusGained;
      loop_->PushEvent(e);
    } else if (c == "text") {
      // Typed text for the focused field, one word; \xHH stands for any byte (blank space).
      if (!needArgs(1)) return false;
      std::string typed;
      const std::string& word = line.args[0];
      // Decodes what InputRecorder::Event wrote: a\x20b is typed as the three bytes a, space and
      // b.
      for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\') {
          unsigned byte = 0;
          const char* digits = word.c_str() + i + 2;
          // Both digits must be there and both be hex, or the line fails: \x4 is too short, and
          // \x4g stops the number after one digit.
          if (word.compare(i, 2, "\\x") != 0 || i + 4 > word.size() ||
              std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2)
            return (why = "text: \\ must start \\xHH", false);
          typed += static_cast<char>(byte);
          i += 3;
        } else {
          typed += word[i];
        }
      }
      // One byte of the event's buffer stays free, so the zero left by e{} below ends the text;
      // copy writes no terminator.
      if (typed.empty() || typed.size() >= sizeof(engine::InputEvent{}.text)) return (why = "text takes 1 to 31 bytes", false);
      engine::InputEvent e{};
      e.type = engine::InputEvent::Type::TextInput;
      typed.copy(e.text, typed.size());
      loop_->PushEvent(e);
    } else if (c == "pointer") {
      if (!needArgs(3)) return false;
      auto x = ParseFloat(line.args[1]), y = ParseFloat(line.args[2]);
      const std::string& phase = line.args[0];
      if (!x || !y || (phase != "down" && phase != "move" && phase != "up"))
        return (why = "pointer takes down|move|up X Y", false);
      engine::InputEvent e{};
      e.type = phase == "down" ? engine::InputEvent::Type::PointerDown
               : phase == "move" ? engine::InputEvent::Type::PointerMove
                                 : engine::InputEvent::Type::PointerUp;
      e.x = *x;
      e.y = *y;
      loop_->PushEvent(e);
    } else if (c == "drag") {
      if (!needArgs(2)) return false;
      auto x = ParseFloat(line.args[0]), y = ParseFloat(line.args[1]);
      if (!x || !y) return (why = "drag takes X Y", false);
      float fx = *x, fy = *y;
      loop_->PostAction([fx, fy] {
        if (auto* events = engine::EventSystem::Current()) events->Drag(fx, fy);
      });
    } else if (c == "widget") {
      if (line.args.size() < 2) return (why = "widget takes NAME click or NAME value V", false);
      return Widget(line, why);
    } else if (c == "network") {
      if (!needArgs(1)) return false;
      if (line.args[0] != "on" && line.args[0] != "off") return (why = "network takes on or off", false);
      engine::Device::OverrideReachability(line.args[0] == "on");
    } else if (c == "ads") {
      if (!needArgs(1)) return false;
      const std::string& what = line.args[0];
      if (what == "loaded") {
        ads_.SetFill(ScriptedAdSdk::Fill::Loaded);
      } else if (what == "fail") {
        ads_.SetFill(ScriptedAdSdk::Fill::Fail);
      } else if (what == "close") {
        if (!ads_.CloseShown()) return (why = "ads close: no ad is on screen", false);
      } else {
        return (why = "ads takes loaded, fail or close", false);
      }
    } else {
      why = "unknown command " + engine::Quoted(c);
      return false;
    }
    return true;
  }

  // Frames one at a time, so a signal stops the run between two of them.
  void RunFrames(int frames) {
    // Takes one turn more than there are frames: the last one runs no frame but checks again, so a
    // signal that came during the last frame is not missed, and RunFrames(0) checks once. i is a
    // long long because it goes one past frames, which may be the largest int.
    for (long long i = 0; i <= frames && !quit_; ++i) {
      if (g_signal.load() != 0) {
        engine::InputEvent e{};
        e.type = engine::InputEvent::Type::Quit;
        loop_->Deliver(e);
        // Keeps later calls from running frames and ends the script loop in Run.
        quit_ = true;
        return;
      }
      if (i < frames) driver_->Step(1);
      // The game quit the app (the exit dialog's Yes): the run ends here, as the window's would.
      if (loop_->quitRequested()) {
        quit_ = true;
        return;
      }
    }
  }

  // Only the ten buttons listed here may be named; other objects are reached with the widget
  // command. The scene's roots are searched in order and the first match wins.
  engine::GameObject* FindButton(const std::string& name) {
    static const char* const kButtons[] = {"left",  "right", "down",    "up",   "rotate",
                                           "reset", "sound", "pause", "options", "share"};
    bool known = false;
    for (const char* b : kButtons) known = known || name == b;
    if (!known) return nullptr;
    for (size_t i = 0; i < scene_->rootCount(); ++i)
      if (engine::GameObject* o = build::FindDeep(scene_->GetRoot(i), name)) return o;
    return nullptr;
  }

  // Accepts any object's name, unlike press and click. The target must then have a Button or a
  // Toggle for click, or be one of the kinds WidgetValue knows for value.
  bool Widget(const ScriptLine& line, std::string& why) {
    engine::GameObject* target = nullptr;
    for (size_t i = 0; i < scene_->rootCount() && !target; ++i)
      target = build::FindDeep(scene_->GetRoot(i), line.args[0]);
    if (!target) return (why = "no widget named " + engine::Quoted(line.args[0]), false);
    if (line.args[1] == "click" && line.args.size() == 2) {
      if (!target->GetComponent<engine::Button>() && !target->GetComponent<engine::Toggle>())
        return (why = "'" + line.args[0] + "' is not clickable", false);
      engine::Ref<engine::GameObject> ref(target);
      loop_->PostAction([ref] {
        engine::EventSystem::PressObject(ref.get());
        engine::EventSystem::ReleaseObject(ref.get());
      });
      RunFrames(1);
      return true;
    }
    if (line.args[1] == "value" && line.args.size() == 3) return WidgetValue(target, line.args[0], line.args[2], why);
    why = "widget " + engine::Printable(line.args[1], 40) + " is not available for '" + line.args[0] + "'";
    return false;
  }

  // Sets a toggle (on/off), a slider (a number) or a text box (its text) as a person would, so
  // the change handlers run; then runs that frame.
  bool WidgetValue(engine::GameObject* target, const std::string& name, const std::string& value, std::string& why) {
    // A person could not change a widget that is not shown, so the line fails.
    if (!target->activeInHierarchy()) return (why = "'" + name + "' is not shown", false);
    engine::Ref<engine::GameObject> ref(target);
    if (target->GetComponent<engine::Toggle>()) {
      if (value != "on" && value != "off") return (why = "toggle '" + name + "' takes on or off", false);
      bool on = value == "on";
      loop_->PostAction([ref, on] {
        if (auto* t = ref ? ref->GetComponent<engine::Toggle>() : nullptr) t->isOn(on);
      });
    } else if (target->GetComponent<engine::Slider>()) {
      auto number = ParseFloat(value);
      if (!number) return (why = "slider '" + name + "' takes a number", false);
      float v = *number;
      loop_->PostAction([ref, v] {
        if (auto* s = ref ? ref->GetComponent<engine::Slider>() : nullptr) s->value(v);
      });
    } else if (target->GetComponent<engine::TextField>()) {
      loop_->PostAction([ref, value] {
        auto* f = ref ? ref->GetComponent<engine::TextField>() : nullptr;
        if (!f) return;
        // Focused, typed over, and left: the edit ends as it does for a person.
        engine::Selectable::SetFocus(f->gameObject(), false);
        f->text(value);
        engine::Selectable::SetFocus(nullptr, false);
      });
    } else {
      return (why = "'" + name + "' takes no value", false);
    }
    RunFrames(1);
    return true;
  }


  bool WriteState(const std::string& path, std::string& error) {
    // The store and the log may hold any bytes (a damaged or hand-edited store): bad UTF-8 is
    // written as U+FFFD rather than ending the run.
    std::string why;
    if (!engine::WriteWholeFile(path, DumpState().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                                why)) {
      error = engine::Printable(path, engine::kQuotedPathLimit) + ": cannot be written";
      return false;
    }
    return true;
  }

  bool WriteScreenshot(const std::string& path, std::string& error) {
    // Drawn exactly as the window draws a frame, so the two pictures can be compared.
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    // No frame is stepped here, so the picture shows the scene as it stands, without the effect of
    // events still in the queue.
    engine::DrawFrame(graphics_, *scene_, view, look::kBodyBottom);
    if (!graphics_.SavePNG(path)) {
      error = engine::Printable(path, engine::kQuotedPathLimit) + ": cannot be written";
      return false;
    }
    return true;
  }

  const Options& options_;
  engine::Graphics graphics_;
  ScriptedAdSdk ads_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::Engine> loop_;
  std::unique_ptr<engine::HeadlessDriver> driver_;
  std::unique_ptr<engine::EventSystem> events_;
  // Set by the quit line, by a signal and by the game's own quit; once true, no more frames run
  // and no more lines are carried out.
  bool quit_ = false;
};

}  // namespace

int RunHeadless(const Options& options) { return Runner(options).Run(); }
