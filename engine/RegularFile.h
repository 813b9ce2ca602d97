#pragma once
#include <cstddef>
#include <string>

namespace engine {

enum class FileRead {
  Read,     // `text` holds the whole file
  Missing,  // nothing at the path
  Refused,  // not a regular file, too long, or unreadable; `why` says which
};

// Reads a whole regular file (links followed) of at most `maxBytes`. Anything else at the path is
// refused without opening it, so a named pipe cannot stall the caller and a link to /dev/zero
// cannot fill the memory. `why` is a short phrase to follow the path: "is a folder, not a file".
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& why);

}  // namespace engine
