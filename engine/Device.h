#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A share sheet request as it was made.
struct ShareRecord {
  std::string text;
  std::string file;
};

// What the game asks of the device and the OS. Every value can be overridden for tests and the
// replay runner; in record-only mode nothing leaves the process (no rumble, no browser, no
// clipboard), the requests are only recorded. They are recorded in both modes.
class Device {
 public:
  // Rumbles the first haptic device for half a second, if there is one.
  static void Vibrate();
  static int VibrationCount();

  // True when a non-loopback network interface is up and running with an address. It does not
  // try to reach any server.
  static bool ConnectedToInternet();
  static void OverrideReachability(std::optional<bool> reachable);

  // Two- or three-letter language code, lower case ("en", "th", "ar").
  static std::string SystemLanguage();
  static void OverrideSystemLanguage(std::optional<std::string> code);
  // The language the locale variables ask for, read as gettext reads them: the locale is LC_ALL,
  // else LC_MESSAGES, else LANG; under any locale but C and POSIX, LANGUAGE's list (colons
  // between) comes first, its first known language. "en" under C; nullopt with none set.
  // `variable` looks one up (getenv by default).
  static std::optional<std::string> LocaleVariablesLanguage(
      const std::function<const char*(const char*)>& variable = nullptr);
  // The languages a device can report: code and English name as phones report it ("th",
  // "Thai"), in table order.
  struct Language {
    std::string_view code;
    std::string_view name;
  };
  static std::span<const Language> Languages();
  // The language's name from its code; "Unknown" for a code not in the table.
  static std::string LanguageName(std::string_view code);
  // The way back, for a value given on a command line: a name or a code in any case, a code
  // with a region or script after it ("pt-BR", "pt_BR"; "zh-Hant" and "zh-TW" are traditional
  // Chinese, "zh-Hans" and "zh-CN" simplified) or "unknown". Gives the code as a device would
  // report it ("pt"), nullopt for anything else.
  static std::optional<std::string> LanguageCode(std::string_view value);

  static std::string DeviceName();       // host name
  static std::string DeviceModel();      // "PC x86_64"
  static std::string OperatingSystem();  // "Linux 6.1.0-18-amd64"
  static void OverrideDeviceName(std::optional<std::string> name);
  static void OverrideDeviceModel(std::optional<std::string> model);
  static void OverrideOperatingSystem(std::optional<std::string> os);

  static std::string AppVersion();
  static void SetAppVersion(std::string version);

  // The app's own writable folder, without a trailing slash; created if missing.
  static std::string PersistentDataPath();
  // Uses `path` from now on and creates it; false (and logged) if it cannot be created.
  static bool SetPersistentDataPath(std::string path);

  static std::string Base64Encode(std::span<const uint8_t> bytes);
  // Standard alphabet with '=' padding; anything else (whitespace too) gives nullopt.
  static std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

  // Opens an address with the system's handler.
  static bool OpenURL(std::string_view url);
  static const std::vector<std::string>& Opened();
  // Desktop stand-in for the share sheet: the text goes to the clipboard, the file is opened.
  static bool Share(std::string_view text, std::string_view filePath);
  static const std::vector<ShareRecord>& Shared();

  static void SetRecordOnly(bool recordOnly);
  static bool RecordOnly();
  // Forgets the vibrations, addresses and shares recorded so far.
  static void ClearRecords();

  // Lets go of the haptic device.
  static void Shutdown();
};

}  // namespace engine
