#include "app/ReplayRunner.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/Script.h"
#include "app/Setup.h"
#include "app/StateDump.h"
#include "content/KeyBindings.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/EventSystem.h"
#include "engine/Tween.h"
#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Slider.h"
#include "engine/TextField.h"
#include "engine/Toggle.h"
#include "services/AdSdk.h"
#include "services/ScriptedAdSdk.h"

namespace {

// SIGINT/SIGTERM end a run as closing the app would: quit handlers run (a game in play is saved).
std::atomic<int> g_signal{0};
void OnSignal(int signal) { g_signal = signal; }

// A failure in the arguments or the script: reported once, exit status 2.
struct RunError {
  std::string message;
};

class Runner {
 public:
  explicit Runner(const Options& options) : options_(options) {}

  int Run() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string error;
    if (!Prepare(error)) return Fail(error);
    std::vector<ScriptLine> script;
    if (!options_.script.empty()) {
      auto read = ReadScript(options_.script, error);
      if (!read) return Fail(error);
      script = std::move(*read);
    }
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
    driver_ = std::make_unique<engine::HeadlessDriver>(*loop_);
    AdSdk::SetCurrent(&ads_);  // the script decides how every ad load ends
    BuildMainScene(*scene_, &graphics_);
    events_ = std::make_unique<engine::EventSystem>(*loop_, engine::View2D{look::kDesignWidth, look::kDesignHeight});

    if (options_.script.empty()) {
      RunFrames(options_.frames);
    } else {
      for (const ScriptLine& line : script) {
        std::string why;
        if (!Execute(line, why)) return Fail(options_.script + ":" + std::to_string(line.number) + ": " + why);
        if (quit_) break;
      }
    }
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
  int Fail(const std::string& message) {
    std::fprintf(stderr, "stackwell: %s\n", message.c_str());
    Shutdown();
    return 2;
  }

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
    if (options_.seed) engine::Random::Seed(*options_.seed);
    return ApplyCommonOptions(options_, error);
  }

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
      if (!n || *n < 0) return (why = "frames needs a whole number of frames", false);
      RunFrames(static_cast<int>(*n));
    } else if (c == "wait") {
      if (!needArgs(1)) return false;
      auto seconds = ParseDouble(line.args[0]);
      if (!seconds || *seconds < 0) return (why = "wait needs a number of seconds", false);
      RunFrames(static_cast<int>(std::lround(*seconds * 60.0)));
    } else if (c == "sleep") {
      // Real seconds with no frames: lets a process test catch the game at a known point.
      if (!needArgs(1)) return false;
      auto seconds = ParseDouble(line.args[0]);
      if (!seconds || *seconds < 0) return (why = "sleep needs a number of seconds", false);
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(*seconds);
      while (std::chrono::steady_clock::now() < until && g_signal == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      RunFrames(0);
    } else if (c == "background" || c == "foreground" || c == "quit") {
      if (!needArgs(0)) return false;
      engine::InputEvent e{};
      e.type = c == "background" ? engine::InputEvent::Type::Background
               : c == "foreground" ? engine::InputEvent::Type::Foreground
                                   : engine::InputEvent::Type::Quit;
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
      if (!button) return (why = "no button named '" + line.args[0] + "'", false);
      engine::Ref<engine::GameObject> target(button);
      bool down = c != "release", up = c != "press";
      loop_->PostAction([target, down, up] {
        if (down) engine::EventSystem::PressObject(target.get());
        if (up) engine::EventSystem::ReleaseObject(target.get());
      });
      if (c == "click") RunFrames(1);
    } else if (c == "key") {
      if (!needArgs(1)) return false;
      auto key = line.args[0] == "Back" ? std::optional<int>(engine::Key::AcBack) : KeyBindings::KeyByName(line.args[0]);
      if (!key) return (why = "unknown key '" + line.args[0] + "'", false);
      engine::InputEvent e{};
      e.key = *key;
      e.type = engine::InputEvent::Type::KeyDown;
      loop_->PushEvent(e);
      e.type = engine::InputEvent::Type::KeyUp;
      loop_->PushEvent(e);
    } else if (c == "pointer") {
      if (!needArgs(3)) return false;
      auto x = ParseDouble(line.args[1]), y = ParseDouble(line.args[2]);
      const std::string& phase = line.args[0];
      if (!x || !y || (phase != "down" && phase != "move" && phase != "up"))
        return (why = "pointer takes down|move|up X Y", false);
      engine::InputEvent e{};
      e.type = phase == "down" ? engine::InputEvent::Type::PointerDown
               : phase == "move" ? engine::InputEvent::Type::PointerMove
                                 : engine::InputEvent::Type::PointerUp;
      e.x = static_cast<float>(*x);
      e.y = static_cast<float>(*y);
      loop_->PushEvent(e);
    } else if (c == "drag") {
      if (!needArgs(2)) return false;
      auto x = ParseDouble(line.args[0]), y = ParseDouble(line.args[1]);
      if (!x || !y) return (why = "drag takes X Y", false);
      float fx = static_cast<float>(*x), fy = static_cast<float>(*y);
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
      why = "unknown command '" + c + "'";
      return false;
    }
    return true;
  }

  // Frames one at a time, so a signal stops the run between two of them.
  void RunFrames(int frames) {
    for (int i = 0; i <= frames && !quit_; ++i) {
      if (g_signal.load() != 0) {
        engine::InputEvent e{};
        e.type = engine::InputEvent::Type::Quit;
        loop_->Deliver(e);
        quit_ = true;
        return;
      }
      if (i < frames) driver_->Step(1);
    }
  }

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

  bool Widget(const ScriptLine& line, std::string& why) {
    engine::GameObject* target = nullptr;
    for (size_t i = 0; i < scene_->rootCount() && !target; ++i)
      target = build::FindDeep(scene_->GetRoot(i), line.args[0]);
    if (!target) return (why = "no widget named '" + line.args[0] + "'", false);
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
    why = "widget " + line.args[1] + " is not available for '" + line.args[0] + "'";
    return false;
  }

  // Sets a toggle (on/off), a slider (a number) or a text box (its text) as a person would, so
  // the change handlers run; then runs that frame.
  bool WidgetValue(engine::GameObject* target, const std::string& name, const std::string& value, std::string& why) {
    if (!target->activeInHierarchy()) return (why = "'" + name + "' is not shown", false);
    engine::Ref<engine::GameObject> ref(target);
    if (target->GetComponent<engine::Toggle>()) {
      if (value != "on" && value != "off") return (why = "toggle '" + name + "' takes on or off", false);
      bool on = value == "on";
      loop_->PostAction([ref, on] {
        if (auto* t = ref ? ref->GetComponent<engine::Toggle>() : nullptr) t->isOn(on);
      });
    } else if (target->GetComponent<engine::Slider>()) {
      auto number = ParseDouble(value);
      if (!number || !std::isfinite(*number)) return (why = "slider '" + name + "' takes a number", false);
      float v = static_cast<float>(*number);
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
    std::ofstream out(path);
    if (!out) {
      error = path + ": cannot be written";
      return false;
    }
    // The store and the log may hold any bytes (a damaged or hand-edited store): bad UTF-8 is
    // written as U+FFFD rather than ending the run.
    out << DumpState().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return true;
  }

  bool WriteScreenshot(const std::string& path, std::string& error) {
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    view.Fit(graphics_.Width(), graphics_.Height());
    // A run's later screenshots redraw only what changed since the one before.
    graphics_.BeginFrame();
    graphics_.Clear({0.f, 0.f, 0.f, 1.f});
    engine::RenderScene(*scene_, engine::DrawContext{graphics_, view});
    graphics_.EndFrame();
    graphics_.Present();
    if (!graphics_.SavePNG(path)) {
      error = path + ": cannot be written";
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
  bool quit_ = false;
};

}  // namespace

int RunHeadless(const Options& options) { return Runner(options).Run(); }
