/*
 * Builds one log line from a caller's words and a reason, which may be null.
 */
#include "engine/graphics/Sdl.h"

#include <string>

#include "engine/Log.h"

namespace engine::graphics {

void LogSdlError(std::string_view what, const char* detail) {
  std::string line(what);
  line += ": ";
  line += detail ? detail : "unknown error";
  Log::Error(line);
}

}  // namespace engine::graphics
