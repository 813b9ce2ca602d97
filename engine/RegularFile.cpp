/*
 * Reads, writes and copies whole files with POSIX calls and C stdio, turning each failure into a
 * short phrase in `why`. The functions share no state, and each clears `why` on entry, so it stays
 * empty on success. Reading and copying both stat the path first and let one helper turn the file
 * mode into a refusal. The reader then checks the opened descriptor again and enforces its size
 * limit while reading, since the size from stat may be out of date by then.
 */
#include "engine/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// What a stat says the path is, when it is not a regular file.
const char* NotAFile(mode_t mode) {
  // A null return means the mode is a regular file; callers use the pointer both as the test and
  // as the message.
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return S_ISREG(mode) ? nullptr : "is not a regular file";
}

std::string TooLong(std::size_t maxBytes) {
  return "is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& why) {
  text.clear();
  why.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      why = "does not exist";
      return FileRead::Missing;
    }
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return FileRead::Refused;
  }
  if (const char* what = NotAFile(st.st_mode)) {
    why = what;
    return FileRead::Refused;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = TooLong(maxBytes);
    return FileRead::Refused;
  }
  // Non-blocking, and checked again once open: the path may have been swapped for a pipe since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return FileRead::Refused;
  }
  FileRead result = FileRead::Read;
  // From here on failures set `result` instead of returning, so the descriptor is closed on every
  // path.
  if (::fstat(fd, &st) != 0 || NotAFile(st.st_mode) != nullptr) {
    why = NotAFile(st.st_mode) ? NotAFile(st.st_mode) : "cannot be read";
    result = FileRead::Refused;
  } else {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal interrupted the call before it delivered data; the same read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        result = FileRead::Refused;
        break;
      }
      if (n == 0) break;
      // A file still growing is cut off at the limit, not followed.
      if (static_cast<std::size_t>(n) > maxBytes - text.size()) {
        why = TooLong(maxBytes);
        result = FileRead::Refused;
        break;
      }
      // Appending only after the check keeps text.size() at or below maxBytes, so the subtraction
      // above cannot wrap. With a limit of 100000, a first read of 65536 leaves 34464, and a next
      // read of 34465 is refused.
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // A refused read hands back no partial text.
  if (result != FileRead::Read) text.clear();
  return result;
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& why) {
  why.clear();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    why = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  // Saved before fclose, which may overwrite errno; the message below uses this copy unless only
  // the close failed.
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) {
    why = std::string("cannot be written (") + std::strerror(wrote ? errno : error) + ")";
    return false;
  }
  return true;
}

bool CopyRegularFile(const std::string& from, const std::string& to, std::string& why) {
  why.clear();
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) {
    why = errno == ENOENT ? "does not exist" : std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  if (const char* what = NotAFile(st.st_mode)) {
    why = what;
    return false;
  }
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  // Opened after the source, because "wb" empties the target: an unreadable source leaves it
  // untouched.
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    why = std::string("cannot be written to ") + to + " (" + std::strerror(errno) + ")";
    std::fclose(in);
    return false;
  }
  char buffer[64 * 1024];
  bool whole = true;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n > 0 && std::fwrite(buffer, 1, n, out) != n) {
      why = std::string("cannot be written to ") + to + " (" + std::strerror(errno) + ")";
      whole = false;
      break;
    }
    // A short count means end of file or an error, and ferror tells which. A file of exactly
    // 131072 bytes takes two full reads, then a third returning 0.
    if (n < sizeof buffer) {
      if (std::ferror(in)) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        whole = false;
      }
      break;
    }
  }
  std::fclose(in);
  // Closing flushes the last buffered bytes, so it can still fail; an earlier error keeps its own
  // message.
  if (std::fclose(out) != 0 && whole) {
    why = std::string("cannot be written to ") + to + " (" + std::strerror(errno) + ")";
    whole = false;
  }
  return whole;
}

}  // namespace engine
