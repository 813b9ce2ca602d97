#include "engine/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "engine/X11WindowSize.h"

namespace engine {

namespace {

// Started and quit as one set, so SDL's count for each subsystem balances.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

// A game controller plays like the keyboard: each button arrives as the key it stands for.
int KeyForControllerButton(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_A: return Key::Space;  // rotate
    case SDL_CONTROLLER_BUTTON_B: return Key::Up;     // drop
    case SDL_CONTROLLER_BUTTON_X: return Key::R;      // reset
    case SDL_CONTROLLER_BUTTON_Y: return Key::M;      // sound
    case SDL_CONTROLLER_BUTTON_START: return Key::P;  // pause / start
    case SDL_CONTROLLER_BUTTON_GUIDE: return Key::O;  // options
    case SDL_CONTROLLER_BUTTON_BACK: return Key::Escape;
    // PollEvents drops Unknown, so shoulder and stick buttons bring no key event.
    default: return Key::Unknown;
  }
}
// A finger beyond these gets no slot, and its down, moves and lift are dropped.
constexpr int kMaxFingers = 10;

// SDL_GetError gives the latest message, so this has to run before another SDL call can replace
// it.
void LogSdlError(std::string_view what) {
  std::string line(what);
  line += ": ";
  line += SDL_GetError();
  Log::Error(line);
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  Rect placed;  // where OpenAt put it
  bool hasPlace = false;
  // Outlives window: a second Open replaces the window and leaves the video up, and Close uses
  // this to quit the subsystems once.
  bool sdlStarted = false;
  // Minimizing and the phone's two background notifications all mean one pause; the game
  // must see each transition once.
  bool background = false;
  // SDL finger ids are arbitrary 64-bit values; the game wants small stable pointer numbers,
  // with the first finger down sharing 0 with the mouse.
  std::array<SDL_FingerID, kMaxFingers> fingers{};
  std::array<bool, kMaxFingers> fingerUsed{};

  void PixelSize(int& w, int& h) const {
    // Width and Height pass unset ints, so this is what makes them report 0 without a window.
    w = h = 0;
    if (!window) return;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window, &w, &h);
#else
    SDL_GetWindowSize(window, &w, &h);
#endif
  }

  // The size the window system really gave the window. SDL takes a fullscreen request as done
  // at once; with no window manager (or one without fullscreen) the X window keeps its size and
  // SDL would report, and draw for, the whole screen.
  void RealPixelSize(int& w, int& h) const {
    PixelSize(w, h);
    if (window) X11WindowSize(window, w, h);
  }

  // Tells SDL the window's real size when it believes another (a fullscreen the window manager
  // never made); true when it had to.
  bool SyncSize() {
    if (!window) return false;
    int w, h, rw, rh;
    PixelSize(w, h);
    RealPixelSize(rw, rh);
    if (w == rw && h == rh) return false;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, rw, rh);
    return true;
  }

  int FingerSlot(SDL_FingerID id) const {
    for (int i = 0; i < kMaxFingers; ++i)
      if (fingerUsed[i] && fingers[i] == id) return i;
    return -1;
  }
  int TakeFingerSlot(SDL_FingerID id) {
    // A repeated down for a held id keeps its slot. Otherwise the lowest free one is taken: with 0
    // and 2 in use, the next finger becomes 1.
    int slot = FingerSlot(id);
    if (slot >= 0) return slot;
    for (int i = 0; i < kMaxFingers; ++i) {
      if (!fingerUsed[i]) {
        fingerUsed[i] = true;
        fingers[i] = id;
        return i;
      }
    }
    return -1;
  }

  void EnterBackground(std::vector<InputEvent>& out) {
    if (background) return;
    background = true;
    InputEvent ev;
    ev.type = InputEvent::Type::Background;
    out.push_back(ev);
  }
  void EnterForeground(std::vector<InputEvent>& out) {
    // The shown event of a new window finds background false and so adds no Foreground.
    if (!background) return;
    background = false;
    InputEvent ev;
    ev.type = InputEvent::Type::Foreground;
    out.push_back(ev);
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() { Close(); }

bool Window::Open(std::string_view title, int width, int height, bool resizable) {
  // A second Open replaces the window; the video started by StartVideo stays up.
  if (impl_->window) {
    SDL_DestroyWindow(impl_->window);
    impl_->window = nullptr;
  }
  std::string why;
  if (!StartVideo(why)) {
    Log::Error("Window: " + why);
    return false;
  }

  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  std::string t(title);
  impl_->window = SDL_CreateWindow(t.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
  if (!impl_->window) {
    LogSdlError("Window: cannot create the window");
    // Also shuts the video down, so a later Open starts from the beginning.
    Close();
    return false;
  }
  // Fingers held on a replaced window may never send their lift here, and their slots would stay
  // taken.
  impl_->background = false;
  impl_->fingerUsed.fill(false);
  return true;
}

bool Window::FitToScreens(Rect& r, const std::vector<Rect>& screens) {
  // The screen it overlaps most; none at all and it is not kept.
  const Rect* best = nullptr;
  long bestArea = 0;
  for (const Rect& s : screens) {
    const long w = std::max(0, std::min(r.x + r.w, s.x + s.w) - std::max(r.x, s.x));
    const long h = std::max(0, std::min(r.y + r.h, s.y + s.h) - std::max(r.y, s.y));
    if (w * h > bestArea) bestArea = w * h, best = &s;
  }
  if (!best) return false;
  r.w = std::min(r.w, best->w);
  r.h = std::min(r.h, best->h);
  r.x = std::clamp(r.x, best->x, best->x + best->w - r.w);
  r.y = std::clamp(r.y, best->y, best->y + best->h - r.h);
  return true;
}

bool Window::OpenAt(std::string_view title, int x, int y, int width, int height) {
  if (!Open(title, width, height)) return false;
  std::vector<Rect> screens;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayUsableBounds(i, &b) == 0) screens.push_back({b.x, b.y, b.w, b.h});
  }
  Rect r{x, y, width, height};
  if (!FitToScreens(r, screens)) {
    Log::Info("Window: its remembered place is on no screen present; it opens centred");
    return true;
  }
  impl_->placed = r;
  impl_->hasPlace = true;
  SDL_SetWindowSize(impl_->window, r.w, r.h);
  SDL_SetWindowPosition(impl_->window, r.x, r.y);
  return true;
}

void Window::KeepPlace() {
  if (!impl_->window || !impl_->hasPlace) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(impl_->window, &x, &y);
  if (x != impl_->placed.x || y != impl_->placed.y) SDL_SetWindowPosition(impl_->window, impl_->placed.x, impl_->placed.y);
}

bool Window::Placement(Rect& out) const {
  if (!impl_->window) return false;
  SDL_PumpEvents();  // a move just made reaches SDL's idea of the place
  const Uint32 flags = SDL_GetWindowFlags(impl_->window);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return false;
  SDL_GetWindowPosition(impl_->window, &out.x, &out.y);
  SDL_GetWindowSize(impl_->window, &out.w, &out.h);
  return out.w > 0 && out.h > 0;
}

bool Window::StartVideo(std::string& why) {
  // Starting again would raise SDL's counts, and Close lowers them once.
  if (impl_->sdlStarted) return true;
  // Let the phone's back key reach us as a key instead of closing the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Touch arrives as fingers; a mouse must not also pose as a finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL reads this while video starts, so it has to be set before SDL_InitSubSystem.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  auto noDisplay = [] {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0');
  };
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    why = std::string("cannot start SDL video (") + SDL_GetError() + ")";
    if (noDisplay()) why += ": no display (DISPLAY and WAYLAND_DISPLAY are not set); --headless runs without a window";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name == "offscreen" || name == "dummy") {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The variable may hold a list, so a name is searched for rather than compared: "x11,dummy"
    // allows dummy.
    if (asked == nullptr || std::string_view(asked).find(name) == std::string_view::npos) {
      // sdlStarted is still false and Close would skip this, so the start is undone here.
      SDL_QuitSubSystem(kSubsystems);
      why = noDisplay() ? "no display to open the game window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                          "--headless runs the game without a window"
                        : "no display to open the game window on (SDL found only its " + name +
                              " driver); --headless runs the game without a window";
      return false;
    }
  }
  impl_->sdlStarted = true;
  return true;
}

void Window::Close() {
  // Window first, since it needs the video. Each part clears its own mark, so the destructor
  // running after an explicit Close does nothing more.
  if (impl_->window) {
    SDL_DestroyWindow(impl_->window);
    impl_->window = nullptr;
  }
  if (impl_->sdlStarted) {
    SDL_QuitSubSystem(kSubsystems);
    impl_->sdlStarted = false;
  }
}

bool Window::IsOpen() const { return impl_->window != nullptr; }

void Window::PollEvents(std::vector<InputEvent>& out) {
  if (!impl_->sdlStarted) return;
  Impl& im = *impl_;

  // Mouse positions come in window points; the game works in drawable pixels.
  int winW = 0, winH = 0, pixW = 0, pixH = 0;
  if (im.window) SDL_GetWindowSize(im.window, &winW, &winH);
  im.PixelSize(pixW, pixH);
  const float sx = winW > 0 ? float(pixW) / float(winW) : 1.0f;
  const float sy = winH > 0 ? float(pixH) / float(winH) : 1.0f;

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        ev.type = InputEvent::Type::Quit;
        out.push_back(ev);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        im.EnterBackground(out);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        im.EnterForeground(out);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        ev.key = int(e.key.keysym.scancode);
        ev.repeat = e.key.repeat != 0;
        out.push_back(ev);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameControllerOpen(e.cdevice.which) == nullptr) LogSdlError("Window: game controller not opened");
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        ev.key = KeyForControllerButton(e.cbutton.button);
        if (ev.key != Key::Unknown) {
          ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
          out.push_back(ev);
        }
        break;
      case SDL_TEXTINPUT:
        ev.type = InputEvent::Type::TextInput;
        static_assert(sizeof(ev.text) >= sizeof(e.text.text));
        std::memcpy(ev.text, e.text.text, sizeof(e.text.text));
        ev.text[sizeof(ev.text) - 1] = '\0';
        out.push_back(ev);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touch already arrives as fingers; skip SDL's mouse copy of it.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                                : InputEvent::Type::PointerUp;
        ev.x = float(e.button.x) * sx;
        ev.y = float(e.button.y) * sy;
        out.push_back(ev);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        ev.type = InputEvent::Type::PointerMove;
        ev.x = float(e.motion.x) * sx;
        ev.y = float(e.motion.y) * sy;
        out.push_back(ev);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        int slot = e.type == SDL_FINGERDOWN ? im.TakeFingerSlot(e.tfinger.fingerId)
                                            : im.FingerSlot(e.tfinger.fingerId);
        if (slot < 0) break;  // more fingers than we track, or a finger we never saw go down
        ev.type = e.type == SDL_FINGERDOWN   ? InputEvent::Type::PointerDown
                  : e.type == SDL_FINGERUP   ? InputEvent::Type::PointerUp
                                             : InputEvent::Type::PointerMove;
        ev.pointerId = slot;
        ev.x = e.tfinger.x * float(pixW);
        ev.y = e.tfinger.y * float(pixH);
        if (e.type == SDL_FINGERUP) im.fingerUsed[slot] = false;
        out.push_back(ev);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
            im.EnterBackground(out);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            im.EnterForeground(out);
            // Shown again, the window's pixels are gone: the whole picture is drawn anew.
            ev.type = InputEvent::Type::Exposed;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            ev.type = InputEvent::Type::FocusLost;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            ev.type = InputEvent::Type::FocusGained;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            ev.type = InputEvent::Type::Exposed;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
#if SDL_VERSION_ATLEAST(2, 0, 18)
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // a new pixel density changes the pixel size
#endif
            ev.type = InputEvent::Type::Resized;
            // Not while a fullscreen request is being answered: its own wait settles that.
            if (!(SDL_GetWindowFlags(im.window) & SDL_WINDOW_FULLSCREEN)) im.SyncSize();
            im.PixelSize(ev.width, ev.height);
            out.push_back(ev);
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // Texture contents are gone; everything must be drawn again.
        ev.type = InputEvent::Type::Exposed;
        out.push_back(ev);
        break;
      default:
        break;
    }
  }
}

void Window::WaitEventUntil(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  // SDL waits in whole milliseconds and wakes up to two late; the last stretch is slept to the
  // deadline itself, so a frame loop keeps its period.
  constexpr auto kSlack = milliseconds(3);
  if (impl_->sdlStarted) {
    // With 16.6 ms left, 13.6 is cut to 13 for SDL and the rest is slept below. With under 4 ms
    // the result is 0 or less and SDL's wait is skipped.
    const auto coarse = duration_cast<milliseconds>(deadline - steady_clock::now() - kSlack).count();
    // A null event only peeks, so the event stays queued for PollEvents.
    if (coarse > 0 && SDL_WaitEventTimeout(nullptr, int(coarse)) == 1) return;
  }
  // Without video the whole wait happens here; a deadline already past returns at once.
  std::this_thread::sleep_until(deadline);
}

bool Window::SyncSize() { return impl_->SyncSize(); }

int Window::Width() const {
  int w, h;
  impl_->PixelSize(w, h);
  return w;
}

int Window::Height() const {
  int w, h;
  impl_->PixelSize(w, h);
  return h;
}

float Window::PixelRatio() const {
  if (!impl_->window) return 1.f;
  int w, h, points = 0, pointsHigh = 0;
  impl_->PixelSize(w, h);
  SDL_GetWindowSize(impl_->window, &points, &pointsHigh);
  return points > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(points) : 1.f;
}

void Window::SetTitle(std::string_view title) {
  if (!impl_->window) return;
  std::string t(title);
  SDL_SetWindowTitle(impl_->window, t.c_str());
}

bool Window::IsMinimized() const {
  // A hidden window counts too: SDL's renderer drops whatever is drawn while it is hidden.
  return impl_->window && (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

bool Window::SetFullscreen(bool on) {
  Impl& im = *impl_;
  if (!im.window) return false;
  if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    LogSdlError("Window: cannot change fullscreen");
    im.SyncSize();
    return (SDL_GetWindowFlags(im.window) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  if (!on) {
    im.SyncSize();
    return false;
  }
  // A window manager answers within a few frames; none (or one that cannot) never does, and the
  // window stays a window of its own size.
  const Uint32 start = SDL_GetTicks();
  do {
    SDL_PumpEvents();
    int w, h, rw, rh;
    im.PixelSize(w, h);
    im.RealPixelSize(rw, rh);
    if (w == rw && h == rh) return true;
    SDL_Delay(10);
  } while (SDL_GetTicks() - start < 500);
  im.SyncSize();
  Log::Info("Window: the window manager did not make the window fullscreen; it stays a window");
  return false;
}

bool Window::SetIcon(const std::string& imagePath) {
  if (!impl_->window) return false;
  SDL_Surface* icon = IMG_Load(imagePath.c_str());
  if (!icon) {
    Log::Error("Window: cannot load icon " + imagePath + ": " + IMG_GetError());
    return false;
  }
  SDL_SetWindowIcon(impl_->window, icon);
  // SDL keeps its own copy of the icon, so the surface is released here.
  SDL_FreeSurface(icon);
  return true;
}

void Window::SetTextInput(bool on) {
  if (!impl_->sdlStarted) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool Window::SetClipboardText(std::string_view text) {
  if (!impl_->sdlStarted) {
    Log::Error("Window: clipboard needs an open window");
    return false;
  }
  std::string t(text);
  if (SDL_SetClipboardText(t.c_str()) != 0) {
    LogSdlError("Window: cannot set the clipboard");
    return false;
  }
  return true;
}

std::string Window::ClipboardText() const {
  if (!impl_->sdlStarted) return {};
  char* raw = SDL_GetClipboardText();
  // The buffer is the caller's to release, so its text is copied before SDL_free.
  std::string text = raw ? raw : "";
  SDL_free(raw);
  return text;
}

bool Window::OpenURL(std::string_view url) {
  std::string u(url);
  if (SDL_OpenURL(u.c_str()) != 0) {
    LogSdlError("Window: cannot open " + u);
    return false;
  }
  return true;
}

// Null while no window is open. The window stays owned here, so the pointer ends with Close or the
// next Open.
void* Window::Native() const { return impl_->window; }

}  // namespace engine
