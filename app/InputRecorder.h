#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/InputEvent.h"

// Writes what the window received as a replay script, frame by frame, so the headless runner
// can play the same session and draw the same pictures (the window picture test). Events
// pushed before a frame are delivered at its start, as the script's commands are.
class InputRecorder {
 public:
  ~InputRecorder();
  // `answersInFrames`: the host names each frame's HTTP answers (Answers), so the replay delivers
  // them in the same frames; without it the replay delivers answers as they come.
  bool Open(const std::string& path, bool answersInFrames = true);
  bool IsOpen() const { return file_ != nullptr; }
  void Event(const engine::InputEvent& event);
  void FrameRun() { ++pending_; }
  // The frame just run delivered these transfers' answers: "answers ID..." before its frame, so
  // the replay delivers them in the same frame.
  void Answers(const std::vector<uint64_t>& transfers);
  // A picture is taken of the frame just shown: "screenshot NAME" at this point of the script.
  void Screenshot(const std::string& name);

 private:
  void Flush();
  std::FILE* file_ = nullptr;
  long pending_ = 0;  // frames run since the last line
};
