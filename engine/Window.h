#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/InputEvent.h"

namespace engine {

// The one desktop/phone window and its event queue. Close the Graphics drawing into it first.
class Window {
 public:
  // A window's place and size in desktop points.
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // Where a window remembered at `wanted` opens among the screens present (their usable areas):
  // its size cut to the screen it ends on, and moved onto it whole; false when it would not be
  // on any screen (a screen gone since), and the window is then centred.
  static bool FitToScreens(Rect& wanted, const std::vector<Rect>& screens);

  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Brings up SDL video and events, on a real display only: with none (no X, no Wayland, no
  // KMS) SDL would fall back to drawing into memory and the game would run where nobody sees
  // it. SDL's offscreen or dummy driver is used only when SDL_VIDEODRIVER names it. False with
  // `why` (a sentence for the player) when there is no display.
  bool StartVideo(std::string& why);
  // Starts the video if needed (logging why it cannot). High-DPI aware: sizes are in pixels.
  bool Open(std::string_view title, int width, int height, bool resizable = true);
  // The same at a remembered place (top-left corner in desktop points), kept on the screens.
  bool OpenAt(std::string_view title, int x, int y, int width, int height);
  // Puts an OpenAt window back at its place when the renderer had it made anew (OpenGL does).
  void KeepPlace();
  // The window's place and size while it is a window (not fullscreen, not minimized).
  bool Placement(Rect& out) const;
  void Close();
  bool IsOpen() const;

  // Appends the translated pending events; never blocks.
  void PollEvents(std::vector<InputEvent>& out);
  // Sleeps until an event is queued or the deadline passes; leaves the event in the queue.
  void WaitEventUntil(std::chrono::steady_clock::time_point deadline);

  // Drawable size in pixels (what the renderer outputs), not window points.
  int Width() const;
  int Height() const;
  // Pixels per window point (a high-DPI screen's, or the page's device pixel ratio); 1 if unknown.
  float PixelRatio() const;

  void SetTitle(std::string_view title);
  bool IsMinimized() const;  // or hidden
  // True when the window really is fullscreen afterwards: a window manager may not do it (or
  // there is none), and the window then stays a window of its size.
  bool SetFullscreen(bool on);
  // Makes the drawable size agree with the window's real size; true when it changed.
  bool SyncSize();
  bool SetIcon(const std::string& imagePath);
  // On-screen keyboard / IME; desktop SDL starts with it on.
  void SetTextInput(bool on);

  bool SetClipboardText(std::string_view text);
  std::string ClipboardText() const;
  // Hands the address to the system browser; needs no open window.
  static bool OpenURL(std::string_view url);

  // The SDL_Window*, for Graphics::InitWindow only.
  void* Native() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
