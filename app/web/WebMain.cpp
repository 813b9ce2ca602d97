// The game in a browser page: the browser's animation frames drive the loop, the store lives in
// an IndexedDB-backed folder, and a hidden page is the phone's "app went to the background".
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/InputRecorder.h"
#include "app/Options.h"
#include "app/Setup.h"
#include "app/StateDump.h"
#include "content/Look.h"
#include "content/MainScene.h"
#include "content/SceneBuilder.h"
#include "content/Sounds.h"
#include "engine/AssetFolder.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Frame.h"
#include "engine/FrameClock.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Redraw.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Window.h"
#include "engine/web/Browser.h"
#include "services/DataManager.h"
#include "services/AudioManager.h"
#include "services/HouseAdSdk.h"
#include "session/Announcer.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

namespace {

// The folder pre.js mounted and read back before main.
constexpr const char* kDataFolder = "/data";

struct WebApp {
  engine::Window window;
  engine::Graphics graphics;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  engine::View2D view{look::kDesignWidth, look::kDesignHeight};
  std::unique_ptr<engine::EventSystem> eventSystem;
  std::vector<engine::InputEvent> events;
  std::string storePath;
  double last = 0.0;
  engine::FrameClock frameClock;
  uint64_t drawnVersion = 0;
  bool exposed = true;
  bool hidden = false;
  bool shown = false;  // the first frame is drawn
  bool sounding = false;  // the sound device is open and the sounds made
  // The page's picture test (?record=1): fixed frames, input written as a replay script, and
  // the picture held still between stackwell_hold and stackwell_resume.
  InputRecorder recorder;
  bool held = false;
  int shots = 0;
  // What the page's screen-reader region is told, in the language the game speaks.
  Announcer announcer;
  int language = -2;
};

WebApp* gApp = nullptr;

// clang-format off
// A parameter of the page's address (?api=...), or null; the caller frees it.
EM_JS(char*, PageParameter, (const char* name), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (value === null) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});
// The API server the page talks to: ?api=URL when given (?api=none for none); else what the page
// names in <meta name="stackwell-api">, "origin" being the page's own origin; else none. Never
// the desktop's loopback default: on a phone that address is the phone itself.
EM_JS(char*, PageApiBase, (), {
  let value = new URLSearchParams(location.search).get("api");
  if (value === null) {
    const meta = document.querySelector('meta[name="stackwell-api"]');
    value = meta ? meta.content : "";
    if (value === "origin") value = /^https?:$/.test(location.protocol) ? location.origin + "/" : "";
  }
  if (value === "none") value = "";
  const size = lengthBytesUTF8(value) + 1;
  const text = _malloc(size);
  stringToUTF8(value, text, size);
  return text;
});
// clang-format on

std::string PageApiBaseUrl() {
  char* value = PageApiBase();
  std::string text(value);
  std::free(value);
  return text;
}

std::string PageParameterOr(const char* name, std::string fallback) {
  char* value = PageParameter(name);
  if (!value) return fallback;
  std::string text(value);
  std::free(value);
  return text;
}

double NowSeconds() { return emscripten_get_now() / 1000.0; }

void Draw(WebApp& a) {
  if (!a.exposed && engine::Redraw::Version() == a.drawnVersion) return;
  a.drawnVersion = engine::Redraw::Version();
  a.exposed = false;
  engine::DrawFrame(a.graphics, *a.scene, a.view, look::kBodyBottom);
  if (!a.shown) {
    a.shown = true;
    // The page's loading bar stays until the game's first picture is on the canvas.
    EM_ASM({
      Module.stackwellFirstFrame = performance.now();
      performance.mark("stackwell:first-frame");
      if (Module.onFirstFrame) Module.onFirstFrame();
    });
  }
}

// The page speaks the game's language, and says what a sighted player reads off the LCD.
void Announce(WebApp& a) {
  if (DataManager* data = DataManager::instance(); data && data->languageID() != a.language) {
    a.language = data->languageID();
    // clang-format off
    EM_ASM({ if (Module.stackwellLanguage) Module.stackwellLanguage($0); }, a.language);
    // clang-format on
  }
  GameManager* game = GameManager::instance();
  if (!game) return;
  const Announcer::Seen seen{game->gameState, game->Score(), game->LevelSpeed(), game->HighScore()};
  static constexpr const char* kKeys[] = {"start", "rows", "speed", "over", "best"};
  for (const Announcer::Event& e : a.announcer.Observe(seen)) {
    // clang-format off
    EM_ASM({ if (Module.stackwellAnnounce) Module.stackwellAnnounce(UTF8ToString($0), $1, $2); },
           kKeys[static_cast<int>(e.kind)], e.count, e.score);
    // clang-format on
  }
}

void Frame(void* arg) {
  WebApp& a = *static_cast<WebApp*>(arg);
  if (a.held) return;
  a.events.clear();
  a.window.PollEvents(a.events);
  for (const engine::InputEvent& e : a.events) {
    if (e.type == engine::InputEvent::Type::Resized) {
      engine::Screen::Set(e.width, e.height);
      engine::Screen::SetPixelRatio(a.window.PixelRatio());
    }
    if (e.type == engine::InputEvent::Type::Exposed || e.type == engine::InputEvent::Type::Resized) a.exposed = true;
    a.recorder.Event(e);
    a.loop->PushEvent(e);
  }
  const double now = NowSeconds();
  double dt = now - a.last;
  a.last = now;
  // Whole 1/240 s ticks, so the game's replay holds its frame times exactly.
  if (a.recorder.IsOpen()) dt = engine::HeadlessDriver::kStep;
  else dt = a.frameClock.Step(dt);
  // A tab left in the background must not fast-forward the game when it comes back.
  a.loop->Frame(dt > 0.25 ? 0.25 : (dt < 0.0 ? 0.0 : dt));
  if (a.recorder.IsOpen()) a.recorder.FrameRun();
  Announce(a);
  Draw(a);
  // The sound device and the synthesized sounds wait for the first picture, so the player sees
  // the game sooner; nothing sounds before the second frame, and a browser plays nothing before
  // the player's first touch anyway.
  if (a.shown && !a.sounding) {
    a.sounding = true;
    engine::Audio::Get().Open(false);
    LoadSounds(*AudioManager::instance());
  }
  engine::web::SyncIfChanged(a.storePath);
}

// The page going out of sight is the app going to the background: the game saves what it must
// in that same frame, and the store goes to IndexedDB before the browser may drop the page.
void EnterBackground(WebApp& a) {
  if (a.hidden) return;
  a.hidden = true;
  engine::InputEvent ev;
  ev.type = engine::InputEvent::Type::Background;
  a.loop->PushEvent(ev);
  a.loop->Frame(0.0);
  engine::Prefs::Current().Save();
  engine::web::SyncPersistent();
}

void EnterForeground(WebApp& a) {
  if (!a.hidden) return;
  a.hidden = false;
  engine::InputEvent ev;
  ev.type = engine::InputEvent::Type::Foreground;
  a.loop->PushEvent(ev);
  a.last = NowSeconds();
  a.exposed = true;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
  WebApp& a = *static_cast<WebApp*>(arg);
  if (e->hidden)
    EnterBackground(a);
  else
    EnterForeground(a);
  return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void* arg) {
  EnterBackground(*static_cast<WebApp*>(arg));
  return nullptr;  // no "leave this page?" question
}

}  // namespace

// For the page's tests: the replay runner's view of the game, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackwell_state() {
  static std::string text;
  text = DumpState().dump();
  return text.c_str();
}

// For the page's tests: where a named object (a button) is on the canvas, in canvas pixels, as
// {"x", "y"}; null when there is no such object or it is hidden. Taps then go where a finger would.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackwell_locate(const char* name) {
  static std::string text;
  text = "null";
  if (!gApp || !name) return text.c_str();
  for (size_t i = 0; i < gApp->scene->rootCount(); ++i) {
    engine::GameObject* o = build::FindDeep(gApp->scene->GetRoot(i), name);
    if (!o) continue;
    if (!o->activeInHierarchy()) break;
    const engine::Vec2 p = gApp->view.ToScreen(o->position());
    text = "{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) + "}";
    break;
  }
  return text.c_str();
}

// For the page's layout test: where the named key answers presses (its raycast targets joined)
// and how tall its caption ("<name>Caption") is drawn, in canvas pixels; "null" when not shown.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackwell_key_box(const char* name) {
  static std::string text;
  text = "null";
  if (!gApp || !name) return text.c_str();
  engine::GameObject* key = nullptr;
  engine::GameObject* caption = nullptr;
  for (size_t i = 0; i < gApp->scene->rootCount(); ++i) {
    if (!key) key = build::FindDeep(gApp->scene->GetRoot(i), name);
    if (!caption) caption = build::FindDeep(gApp->scene->GetRoot(i), std::string(name) + "Caption");
  }
  if (!key || !key->activeInHierarchy()) return text.c_str();
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto visit = [&](auto&& self, const engine::GameObject* g) -> void {
    if (!g->activeSelf()) return;
    for (const auto& c : g->components())
      if (auto* d = dynamic_cast<const engine::Drawable*>(c.get()); d && d->raycastTarget) {
        const engine::RectF r = d->WorldRect();
        x0 = any ? std::min(x0, r.x) : r.x, y0 = any ? std::min(y0, r.y) : r.y;
        x1 = any ? std::max(x1, r.x + r.w) : r.x + r.w, y1 = any ? std::max(y1, r.y + r.h) : r.y + r.h;
        any = true;
      }
    for (size_t i = 0; i < g->childCount(); ++i) self(self, g->GetChild(i));
  };
  visit(visit, key);
  if (!any) return text.c_str();
  const float k = gApp->view.scale;
  const engine::Vec2 top = gApp->view.ToScreen({x0, y1, 0.f});
  float captionHeight = 0.f;
  if (auto* label = caption ? caption->GetComponent<engine::Text>() : nullptr) captionHeight = label->WorldRect().h * k;
  text = "{\"x\":" + std::to_string(top.x) + ",\"y\":" + std::to_string(top.y) + ",\"w\":" +
         std::to_string((x1 - x0) * k) + ",\"h\":" + std::to_string((y1 - y0) * k) + ",\"caption\":" +
         std::to_string(captionHeight) + "}";
  return text.c_str();
}

// For the page's picture test: holds the picture still and marks its frame in the recorded
// script ("screenshot shot-N.png"); returns N, or 0 when the page is not recording.
extern "C" EMSCRIPTEN_KEEPALIVE int stackwell_hold() {
  if (!gApp || !gApp->recorder.IsOpen() || gApp->held) return 0;
  gApp->held = true;
  gApp->recorder.Screenshot("shot-" + std::to_string(++gApp->shots) + ".png");
  return gApp->shots;
}

extern "C" EMSCRIPTEN_KEEPALIVE void stackwell_resume() {
  if (!gApp || !gApp->held) return;
  gApp->held = false;
  gApp->last = NowSeconds();
}

constexpr const char* kRecordFile = "/tmp/record.script";

// The script recorded so far.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackwell_record() {
  static std::string text;
  text.clear();
  if (std::FILE* f = std::fopen(kRecordFile, "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text.c_str();
}

int main() {
  EM_ASM(performance.mark("stackwell:main"));
  engine::Device::SetAppVersion("0.1.0");
  engine::SetFallbackAssetFolder(STACKWELL_ASSET_DIR);  // the page's packed data files
  Options options;
  options.dataDir = kDataFolder;
  // The page's address stands in for the desktop's command line where a server is chosen,
  // and, for the picture test, for the runner's seed, clock and network.
  // Before any settings are read, so an empty one (no server) is the default they start from.
  GameConfig::API_BASE_URL() = PageApiBaseUrl();
  options.apiBaseUrl = GameConfig::API_BASE_URL();
  const std::string seed = PageParameterOr("seed", ""), clock = PageParameterOr("clock", "");
  const std::string network = PageParameterOr("network", "");
  if (!seed.empty()) options.seed = std::strtoull(seed.c_str(), nullptr, 10);
  options.clock = clock;
  if (network == "on" || network == "off") options.network = network == "on";
  std::string error;
  if (!ApplyCommonOptions(options, error)) {
    std::fprintf(stderr, "stackwell: %s\n", error.c_str());
    return 1;
  }

  gApp = new WebApp();  // lives as long as the page
  WebApp& a = *gApp;
  // The browser's fetches answer in no order the page keeps; the runner paces itself instead.
  if (PageParameterOr("record", "") == "1" && a.recorder.Open(kRecordFile, /*answersInFrames=*/false)) {
    // The runner's house ads start on these creatives too.
    if (HouseAdSdk* house = HouseAdSdk::InUse()) house->NextCreatives(0, 0);
  }
  a.storePath = std::string(kDataFolder) + "/store.db";
  // The canvas is sized by the page; the window follows it.
  if (!a.window.Open("Stackwell", options.width / 2, options.height / 2)) {
    engine::Log::Error("The game canvas could not be opened");
    return 1;
  }
  if (!a.graphics.InitWindow(a.window)) {
    engine::Log::Error("No renderer for the game canvas");
    return 1;
  }
  engine::Screen::Set(a.graphics.Width(), a.graphics.Height());
  // The layout counts CSS pixels: a phone held sideways is short whatever its pixel density.
  engine::Screen::SetPixelRatio(a.window.PixelRatio());
  engine::RenderContext::Set(&a.graphics, engine::View2D{look::kDesignWidth, look::kDesignHeight});

  a.scene = std::make_unique<engine::Scene>();
  a.loop = std::make_unique<engine::Engine>(*a.scene);
  BuildMainScene(*a.scene, &a.graphics, Sounds::Later);
  a.eventSystem = std::make_unique<engine::EventSystem>(*a.loop, a.view);
  a.events.reserve(64);
  a.last = NowSeconds();

  emscripten_set_visibilitychange_callback(gApp, EM_FALSE, &OnVisibility);
  emscripten_set_beforeunload_callback(gApp, &OnBeforeUnload);
  EM_ASM({
    // A page restored from the back-forward cache or hidden by pagehide alone still saves.
    window.addEventListener("pagehide", function () { Module.ccall("stackwell_pagehide", null, [], []); });
    Module.stackwellReady = true;
  });
  // 0: the browser's animation frame paces the loop (and stops it while the page is hidden).
  emscripten_set_main_loop_arg(&Frame, gApp, 0, 0);
  return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void stackwell_pagehide() {
  if (gApp) EnterBackground(*gApp);
}
