#pragma once

// The game's waits, in the precision they have always had (32-bit floats where they were
// floats): a wait ends at the first frame whose clock has passed it.
namespace rules::timing {

inline constexpr float kSoftDropSecondsPerRow = 0.04f;  // and faster speeds: a soft drop only restarts the fall
inline constexpr float kBlink = 0.1f;                   // each of the four blinks of full rows; the pause after a landing
inline constexpr double kSettle = 0.01;                 // after the landed cells are redrawn
inline constexpr float kRepeat = 0.1f;                  // a held side key's repeat
inline constexpr double kFirstRepeatLeft = 0.15;        // a held side key's first repeat
inline constexpr double kFirstRepeatRight = 0.2;
inline constexpr float kRelease = 0.1f;          // the fall goes on this long after a side key is let go
inline constexpr float kLevelEffectStep = 0.005f;  // each row of the level-up fill, 20 in and 20 out
inline constexpr int kLevelEffectSteps = 40;
inline constexpr double kEpsilon = 1e-7;  // frame clocks are sums of frame times: forgive their rounding

}  // namespace rules::timing
