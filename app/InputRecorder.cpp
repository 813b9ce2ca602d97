/*
 * Turns window events into script lines, with the frames run since the line before written ahead
 * of them as a count. FrameRun only adds to pending_; Event, Answers and Screenshot first write
 * that count with Flush, so a line lands between the same two frames as in the session. With no
 * open file these three write nothing. They end by flushing the stream, so the script so far
 * outlasts a crash of the game.
 */
#include "app/InputRecorder.h"

#include <string_view>

#include "content/KeyBindings.h"

InputRecorder::~InputRecorder() {
  if (!file_) return;
  // Frames run after the last event still belong to the script, so they are written before the
  // file closes.
  Flush();
  std::fclose(file_);
}

bool InputRecorder::Open(const std::string& path, bool answersInFrames) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_) {
    std::fputs("# recorded by the game window: fixed 1/60 s frames\n", file_);
    // From the first frame on, answers come in the frames they came in here.
    if (answersInFrames) std::fputs("answers\n", file_);
  }
  return file_ != nullptr;
}

void InputRecorder::Flush() {
  // Callers have checked file_; a count of 0 gets no line.
  if (pending_ > 0) std::fprintf(file_, "frames %ld\n", pending_);
  pending_ = 0;
}

void InputRecorder::Event(const engine::InputEvent& e) {
  if (!file_) return;
  using T = engine::InputEvent::Type;
  auto key = [&](const char* command) {
    if (e.key == engine::Key::AcBack) return std::fprintf(file_, "%s Back%s\n", command, e.repeat ? " repeat" : "");
    std::string_view name = KeyBindings::KeyName(e.key);
    if (name.empty()) return std::fprintf(file_, "# %s of key %d, which has no name\n", command, e.key);
    return std::fprintf(file_, "%s %.*s%s\n", command, int(name.size()), name.data(), e.repeat ? " repeat" : "");
  };
  auto pointer = [&](const char* phase) {
    if (e.pointerId != 0) return std::fprintf(file_, "# pointer %d: only the primary is replayed\n", e.pointerId);
    return std::fprintf(file_, "pointer %s %.3f %.3f\n", phase, double(e.x), double(e.y));
  };
  Flush();
  switch (e.type) {
    case T::KeyDown: key("keydown"); break;
    case T::KeyUp: key("keyup"); break;
    case T::PointerDown: pointer("down"); break;
    case T::PointerMove: pointer("move"); break;
    case T::PointerUp: pointer("up"); break;
    case T::TextInput: {
      // Blank space and control bytes as \xHH, so the text stays one word of the script.
      std::fputs("text ", file_);
      for (const char* c = e.text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // A space becomes \x20 and a backslash \x5C, which the runner's text command turns back
        // into bytes.
        if (byte <= 0x20 || byte == '\\' || byte == 0x7f) std::fprintf(file_, "\\x%02X", byte);
        else std::fputc(*c, file_);
      }
      std::fputc('\n', file_);
      break;
    }
    case T::Quit: std::fputs("quit\n", file_); break;
    case T::Background: std::fputs("background\n", file_); break;
    case T::Foreground: std::fputs("foreground\n", file_); break;
    case T::FocusLost: std::fputs("focus lost\n", file_); break;
    case T::FocusGained: std::fputs("focus gained\n", file_); break;
    case T::Exposed: break;  // the runner always draws what it shows
    case T::Resized: std::fprintf(file_, "# resized to %dx%d\n", e.width, e.height); break;
  }
  std::fflush(file_);
}

void InputRecorder::Answers(const std::vector<uint64_t>& transfers) {
  // A frame without answers needs no line: after the bare answers line at the start, the replay
  // holds back an answer that is not named.
  if (!file_ || transfers.empty()) return;
  Flush();
  std::fputs("answers", file_);
  for (uint64_t id : transfers) std::fprintf(file_, " %llu", static_cast<unsigned long long>(id));
  std::fputc('\n', file_);
  std::fflush(file_);
}

void InputRecorder::Screenshot(const std::string& name) {
  if (!file_) return;
  Flush();
  std::fprintf(file_, "screenshot %s\n", name.c_str());
  std::fflush(file_);
}
