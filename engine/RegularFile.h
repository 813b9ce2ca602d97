#pragma once
#include <cstddef>
#include <string>
#include <string_view>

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

// Writes `text` as the whole of the file at `path` (created or emptied first). False, with `why`
// ("cannot be written (No space left on device)"), when any of it did not reach the file.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& why);

// Copies the regular file at `from` to `to` (created or emptied first). False, with `why`, when
// `from` is missing or not a regular file, or the copy is not whole. (std::filesystem's copy
// would bring C++'s file streams and locales into the browser build.)
bool CopyRegularFile(const std::string& from, const std::string& to, std::string& why);

}  // namespace engine
