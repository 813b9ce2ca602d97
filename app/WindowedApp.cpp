#include "app/WindowedApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameStats.h"
#include "app/InputRecorder.h"
#include "app/Settings.h"
#include "app/Setup.h"
#include "content/Localization.h"
#include "content/Look.h"
#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Frame.h"
#include "engine/FrameClock.h"
#include "engine/Graphics.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Quoted.h"
#include "engine/Redraw.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/Window.h"
#include "services/AdsManager.h"
#include "services/HouseAdSdk.h"

namespace {

std::atomic<bool> g_signalled{false};
void OnSignal(int) { g_signalled = true; }
// Picture tests: each SIGUSR1 holds the picture or lets the game go on.
std::atomic<int> g_holdRequests{0};
void OnHoldSignal(int) { ++g_holdRequests; }

}  // namespace

int RunWindowed(const Options& options) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  InputRecorder recorder;
  if (!options.recordScript.empty()) {
    if (!recorder.Open(options.recordScript)) {
      std::fprintf(stderr, "stackwell: --record-script %s cannot be written\n",
                   engine::Quoted(options.recordScript, engine::kQuotedPathLimit).c_str());
      return 2;
    }
    std::signal(SIGUSR1, OnHoldSignal);
    // The runner's ads start on these creatives too.
    if (HouseAdSdk* house = HouseAdSdk::InUse()) house->NextCreatives(0, 0);
  }

  std::string error;
  engine::Window window;
  // Before the data folder is touched: with no display there is nothing to start.
  if (!window.StartVideo(error)) {
    std::fprintf(stderr, "stackwell: %s\n", error.c_str());
    return 1;
  }
  if (!ApplyCommonOptions(options, error)) {
    std::fprintf(stderr, "stackwell: %s\n", error.c_str());
    return 2;
  }
  // The settings file's size (half the design size by default, which fits most desktop screens)
  // unless --size says otherwise; the window is resizable.
  const Settings& settings = CurrentSettings();
  int width = options.sizeGiven ? options.width : settings.windowWidth;
  int height = options.sizeGiven ? options.height : settings.windowHeight;
  // Where it was last, unless --size asks for a new window or no place was written yet.
  const bool placed = !options.sizeGiven && settings.windowX != Settings::kCentred && settings.windowY != Settings::kCentred;
  if (!(placed ? window.OpenAt("Stackwell", settings.windowX, settings.windowY, width, height)
               : window.Open("Stackwell", width, height))) {
    engine::Log::Error("The game window could not be opened");
    return 1;
  }
  engine::Graphics graphics;
  if (!graphics.InitWindow(window)) {
    engine::Log::Error("No renderer for the game window");
    return 1;
  }
  window.KeepPlace();
  engine::Screen::Set(graphics.Width(), graphics.Height());
  engine::Screen::SetPixelRatio(window.PixelRatio());
  engine::RenderContext::Set(&graphics, engine::View2D{look::kDesignWidth, look::kDesignHeight});
  engine::Audio::Get().Open(false);

  {
    engine::Scene scene;
    engine::Engine loop(scene);
    BuildMainScene(scene, &graphics);
    if (AdsManager* ads = AdsManager::instance()) ads->settings = settings.adUnits;
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    engine::EventSystem eventSystem(loop, view);
    std::vector<engine::InputEvent> events;
    events.reserve(64);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    engine::FrameClock frameClock;
    // The loop's own schedule is its only pacing (the renderer does not wait for vsync too):
    // each frame is due one period after the one before, so waits do not add up.
    auto due = last;
    // STACKWELL_FRAME_STATS=FILE: frame times written there at exit (window tests, figures).
    const char* statsFile = std::getenv("STACKWELL_FRAME_STATS");
    FrameStats stats;
    uint64_t drawnVersion = 0;
    bool exposed = true;
    bool altHeld = false;
    bool fullscreen = settings.fullscreen;
    int shots = 0, holdsHandled = 0;
    // The layout follows the drawable size the window really has, whatever the window manager did.
    auto fitToWindow = [&] {
      window.SyncSize();
      engine::Screen::Set(graphics.Width(), graphics.Height());
      engine::Screen::SetPixelRatio(window.PixelRatio());
      exposed = true;
    };
    if (fullscreen) {
      fullscreen = window.SetFullscreen(true);
      fitToWindow();
    }
    window.SetIcon(AssetFolder() + "/stackwell.svg");

    while (!loop.quitRequested()) {
      events.clear();
      window.PollEvents(events);
      if (g_signalled.exchange(false)) events.push_back(engine::InputEvent{engine::InputEvent::Type::Quit});
      for (const engine::InputEvent& e : events) {
        if (e.type == engine::InputEvent::Type::KeyDown || e.type == engine::InputEvent::Type::KeyUp) {
          bool down = e.type == engine::InputEvent::Type::KeyDown;
          if (e.key == engine::Key::LeftAlt || e.key == engine::Key::RightAlt) altHeld = down;
          // F11 or Alt+Enter: fullscreen, not a game key.
          if (e.key == engine::Key::F11 || (e.key == engine::Key::Return && altHeld)) {
            if (down && !e.repeat) {
              fullscreen = window.SetFullscreen(!fullscreen);
              fitToWindow();
              // What the window became is remembered for the next start (a fullscreen no window
              // manager made is not); the rest of the player's file is left alone.
              RememberSetting(SettingsFile(SettingsFolderInUse()), "window", "fullscreen",
                              fullscreen ? "true" : "false");
            }
            continue;
          }
        }
        if (e.type == engine::InputEvent::Type::Resized) {
          engine::Screen::Set(e.width, e.height);
          engine::Screen::SetPixelRatio(window.PixelRatio());
        }
        if (e.type == engine::InputEvent::Type::Exposed || e.type == engine::InputEvent::Type::Resized) exposed = true;
        recorder.Event(e);
        loop.PushEvent(e);
      }
      auto now = Clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      if (engine::Time::frameCount() > 60) stats.Frame(dt);  // past the start-up frames
      // A long stall (a dragged window, a debugger) must not fast-forward the game. A recorded
      // session runs the runner's fixed step, so the runner can replay it frame for frame.
      // Otherwise whole 1/240 s ticks, so the game's replay holds its frame times exactly.
      if (recorder.IsOpen()) dt = engine::HeadlessDriver::kStep;
      else dt = frameClock.Step(dt);
      loop.Frame(dt > 0.25 ? 0.25 : dt);
      if (recorder.IsOpen()) {
        recorder.Answers(engine::HttpClient::Current().TakeDelivered());
        recorder.FrameRun();
      }

      if (!window.IsMinimized() && (exposed || engine::Redraw::Version() != drawnVersion)) {
        drawnVersion = engine::Redraw::Version();
        if (exposed) graphics.RedrawAll();
        exposed = false;
        // Only the areas whose drawing changed are redrawn; a frame that changed no pixel is
        // not shown again.
        const auto start = Clock::now();
        if (engine::DrawFrame(graphics, scene, view, look::kBodyBottom))
          stats.Presented(std::chrono::duration<double>(Clock::now() - start).count());
      }
      if (recorder.IsOpen() && g_holdRequests.load() != holdsHandled) {
        // Held: the picture on the window is this frame's until the next SIGUSR1.
        ++holdsHandled;
        recorder.Screenshot("shot-" + std::to_string(++shots) + ".png");
        while (g_holdRequests.load() == holdsHandled && !g_signalled.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++holdsHandled;
        last = Clock::now();
      }

      // Idle until the next frame is due, waking early for input. A frame woken by input leaves
      // the schedule alone; only the frame that was due moves it on by one period.
      int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto after = Clock::now();
      if (due <= after) due += period;
      if (due <= after) due = after;  // fell a period behind (a stall): start the schedule afresh
      else window.WaitEventUntil(due);
    }
    // The window's size and place, for the next start (fullscreen keeps the last window's).
    if (engine::Window::Rect r; window.Placement(r)) {
      const std::string file = SettingsFile(SettingsFolderInUse());
      auto side = [](int v) { return std::clamp(v, kMinWindowSide, kMaxWindowSide); };
      auto place = [](int v) { return std::clamp(v, -kMaxWindowPlace, kMaxWindowPlace); };
      const std::pair<const char*, int> values[] = {
          {"width", side(r.w)}, {"height", side(r.h)}, {"x", place(r.x)}, {"y", place(r.y)}};
      for (const auto& [key, value] : values) RememberSetting(file, "window", key, std::to_string(value));
    }
    if (statsFile && *statsFile && !stats.WriteTo(statsFile, graphics.RendererName()))
      engine::Log::Error(std::string("Frame times could not be written to ") + statsFile);
  }
  engine::Prefs::Current().Save();
  engine::Prefs::Current().Close();
  engine::Audio::Get().Close();
  engine::RenderTexture::active(nullptr);
  engine::RenderContext::Set(nullptr, {});
  graphics.Shutdown();
  window.Close();
  return 0;
}
