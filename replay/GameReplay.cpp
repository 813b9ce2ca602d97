/*
 * Turns a recorded game into compact bytes and back, with Base64 helpers to carry those bytes as
 * text. AddFrame folds frames into runs, EncodeReplay writes header, runs and commands, and
 * DecodeReplay reads the same fields in the same order through Reader. The decoder checks counts
 * and ranges before relying on them and accepts one byte form per replay, so a layout change must
 * be made on both sides together.
 */
#include "replay/GameReplay.h"

#include <bit>
#include <cmath>

#include "engine/Base64.h"

namespace {

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 goes out as 0xAC
// 0x02, and 0 as a single 0x00.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Holds a view, not a copy, so the bytes must outlive it. A failed read may already have moved the
// position, so DecodeReplay gives up at the first false.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Byte(uint8_t& out) {
    if (at_ >= bytes_.size()) return false;
    out = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  // Only the shortest form, as PutVarint writes it: a last byte of 0 after others (0x80 0x00)
  // or bits past the 64th would give one game a second encoding.
  bool Varint(uint64_t& out) {
    out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      // Nine bytes have filled 63 bits, so the tenth may carry only bit 63: anything above 1 would
      // overflow or run on.
      if (shift == 63 && b > 1) return false;
      out |= uint64_t{b & 0x7fu} << shift;
      if (!(b & 0x80)) return b != 0 || shift == 0;
    }
    return false;
  }
  bool Small(int& out, uint64_t max) {
    uint64_t v = 0;
    // Compared at 64 bits before the cast, so a huge value cannot narrow into range.
    if (!Varint(v) || v > max) return false;
    out = static_cast<int>(v);
    return true;
  }
  bool Fixed64(uint64_t& out) {
    out = 0;
    for (int i = 0; i < 8; ++i) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      out |= uint64_t{b} << (8 * i);
    }
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

uint64_t GameReplay::FrameCount() const {
  uint64_t n = 0;
  for (const Run& r : runs) n += r.frames;
  return n;
}

double GameReplay::Seconds() const {
  uint64_t ticks = 0;
  for (const Run& r : runs) ticks += uint64_t{r.frames} * r.ticks;
  return static_cast<double>(ticks) / kTicksPerSecond;
}

void GameReplay::AddFrame(uint32_t ticks) {
  // Ticks 4, 4, 4, 2 become the runs {3, 4} and {1, 2}. EncodeReplay writes runs as they stand and
  // DecodeReplay refuses neighbours with equal ticks, so the merging has to happen here.
  if (!runs.empty() && runs.back().ticks == ticks) {
    ++runs.back().frames;
  } else {
    runs.push_back({1, ticks});
  }
}

std::string EncodeReplay(const GameReplay& replay) {
  std::string out = "SWR";
  out += static_cast<char>(replay.version);
  auto put64 = [&out](uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put64(replay.seed);
  put64(std::bit_cast<uint64_t>(replay.startTime));
  put64(std::bit_cast<uint64_t>(replay.startRealtime));
  const ReplaySettings& s = replay.settings;
  // A negative value is written as 0, since converted to unsigned it would become a huge varint
  // that the decoder refuses.
  for (int v : {s.level, s.levelSpeed, s.autoLevelUp, s.quickDown, s.gesture, replay.score})
    PutVarint(out, static_cast<uint64_t>(v < 0 ? 0 : v));
  PutVarint(out, replay.runs.size());
  for (const GameReplay::Run& r : replay.runs) {
    PutVarint(out, r.frames);
    PutVarint(out, r.ticks);
  }
  PutVarint(out, replay.commands.size());
  uint32_t last = 0;
  for (const GameReplay::Command& c : replay.commands) {
    // Commands at frames 5, 5 and 9 store the gaps 5, 0 and 4. The list must be in frame order, as
    // a step back would wrap around in the unsigned subtraction.
    PutVarint(out, c.frame - last);
    out += static_cast<char>(c.command);
    last = c.frame;
  }
  return out;
}

std::optional<GameReplay> DecodeReplay(std::string_view bytes, const ReplayLimits& limits, std::string& why) {
  if (bytes.size() > limits.maxBytes) {
    why = "replay too large: " + std::to_string(bytes.size()) + " bytes, at most " + std::to_string(limits.maxBytes);
    return std::nullopt;
  }
  if (bytes.size() < 4 || bytes.substr(0, 3) != "SWR") {
    why = "not a replay";
    return std::nullopt;
  }
  GameReplay replay;
  replay.version = static_cast<uint8_t>(bytes[3]);
  if (replay.version != GameReplay::kVersion) {
    why = "replay version " + std::to_string(replay.version) + ", this server plays version " +
          std::to_string(GameReplay::kVersion);
    return std::nullopt;
  }
  Reader in(bytes.substr(4));
  ReplaySettings& s = replay.settings;
  uint64_t time = 0, realtime = 0;
  if (!in.Fixed64(replay.seed) || !in.Fixed64(time) || !in.Fixed64(realtime)) {
    why = "malformed replay: bad header";
    return std::nullopt;
  }
  // Any 64 bits can arrive here, NaN included. The range test is a negated "in range" so that NaN,
  // which fails every such comparison, is refused too.
  replay.startTime = std::bit_cast<double>(time);
  replay.startRealtime = std::bit_cast<double>(realtime);
  // A clock that is not a plain count of seconds could never have been a game's.
  // -0.0 is refused too: it would be a second encoding of 0.
  if (!(replay.startTime >= 0 && replay.startTime < 1e9 && replay.startRealtime >= 0 && replay.startRealtime < 1e9) ||
      std::signbit(replay.startTime) || std::signbit(replay.startRealtime)) {
    why = "malformed replay: bad start clocks";
    return std::nullopt;
  }
  // Small checks only the upper bound, so a levelSpeed of 0 passes it and needs the separate test.
  if (!in.Small(s.level, 20) || !in.Small(s.levelSpeed, 20) || s.levelSpeed < 1 ||
      !in.Small(s.autoLevelUp, 1) || !in.Small(s.quickDown, 1) || !in.Small(s.gesture, 1) ||
      !in.Small(replay.score, 2147483647ull)) {
    why = "malformed replay: bad header";
    return std::nullopt;
  }
  uint64_t count = 0;
  // Each run holds at least one frame, so more runs than maxFrames cannot be valid. The test also
  // bounds the reserve below.
  if (!in.Varint(count) || count > limits.maxFrames) {
    why = "malformed replay: bad frame runs";
    return std::nullopt;
  }
  uint64_t frames = 0;
  replay.runs.reserve(static_cast<std::size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t n = 0, ticks = 0;
    if (!in.Varint(n) || !in.Varint(ticks) || n == 0 || ticks > limits.maxTicksPerFrame) {
      why = "malformed replay: bad frame run " + std::to_string(i);
      return std::nullopt;
    }
    // The encoder merges frames of one tick count into one run: two in a row are not its.
    if (!replay.runs.empty() && replay.runs.back().ticks == ticks) {
      why = "malformed replay: frame runs " + std::to_string(i - 1) + " and " + std::to_string(i) + " have the same ticks";
      return std::nullopt;
    }
    if (n > limits.maxFrames - frames) {  // before adding: a huge count must not wrap around
      why = "replay too long: more than " + std::to_string(limits.maxFrames) + " frames";
      return std::nullopt;
    }
    frames += n;
    replay.runs.push_back({static_cast<uint32_t>(n), static_cast<uint32_t>(ticks)});
  }
  if (frames == 0) {
    why = "malformed replay: no frames";
    return std::nullopt;
  }
  if (!in.Varint(count) || count > limits.maxCommands) {
    why = "malformed replay: bad command count";
    return std::nullopt;
  }
  uint64_t frame = 0;
  replay.commands.reserve(static_cast<std::size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t delta = 0;
    uint8_t command = 0;
    if (!in.Varint(delta) || !in.Byte(command) || command >= static_cast<uint8_t>(ReplayCommand::kCount)) {
      why = "malformed replay: bad command " + std::to_string(i);
      return std::nullopt;
    }
    // `frame` stays below `frames`, so the subtraction cannot wrap. With 100 frames and the
    // previous command at 90, a gap of 9 lands on frame 99 and a gap of 10 is refused.
    if (delta >= frames - frame) {  // compared before adding, so no delta wraps around
      why = "malformed replay: command " + std::to_string(i) + " after the last frame";
      return std::nullopt;
    }
    frame += delta;
    replay.commands.push_back({static_cast<uint32_t>(frame), static_cast<ReplayCommand>(command)});
  }
  if (!in.AtEnd()) {
    why = "malformed replay: bytes after the end";
    return std::nullopt;
  }
  return replay;
}

// The engine's Base64, over the bytes of a text.
std::string Base64Encode(std::string_view bytes) {
  return engine::Base64Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

std::optional<std::string> Base64Decode(std::string_view text) {
  auto bytes = engine::Base64Decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}
