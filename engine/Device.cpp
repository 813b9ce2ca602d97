/*
 * Answers questions about the machine (network, language, names, data folder) and carries out
 * requests (rumble, addresses, sharing) through SDL, system calls or, in a browser build, the
 * page. The mutable state sits in one static object. The network, language and name queries look
 * for an override before asking the system. A request is recorded first and carried out only when
 * record-only mode is off. The end of the code maps names, codes and tags to a fixed language
 * table, which the locale lookup also uses to pass over languages it does not know.
 */
#include "engine/Device.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Base64.h"
#include "engine/Log.h"
#include "engine/Quoted.h"

namespace engine {
namespace {

// For the overridable values an empty optional means "ask the system"; a held false or empty
// string is still an override.
struct State {
  int vibrations = 0;
  // Set on the first attempt whatever comes of it, so a machine without a haptic device is not
  // probed on every vibration.
  bool hapticTried = false;
  SDL_Haptic* haptic = nullptr;
  // True once the subsystem was started here, so that shutdown quits it only then.
  bool hapticSubsystem = false;

  std::optional<bool> reachability;
  // The interfaces' last answer and when it came (real time).
  bool linkUp = false;
  // Empty until the interfaces are first listed.
  std::optional<std::chrono::steady_clock::time_point> linkAskedAt;
  std::optional<std::string> language;
  std::optional<std::string> deviceName;
  std::optional<std::string> deviceModel;
  std::optional<std::string> operatingSystem;
  std::string appVersion;
  std::string dataPath;

  bool recordOnly = false;
  std::vector<std::string> opened;
  std::vector<ShareRecord> shared;
};

State& S() {
  static State state;
  return state;
}

// "/data/game//" becomes "/data/game". The last character is never removed, so the root "/" stays
// a path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// "th_TH.UTF-8" -> "th"; "C", "POSIX" and anything odd -> "".
std::string LocaleLanguage(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // The length test is what turns away "C" (one letter) and "POSIX" (five); "C.UTF-8" is cut at
  // the dot and fails the same way.
  if (code.size() < 2 || code.size() > 3) return {};
  return code;
}

// On failure every field is an empty string, which callers detect by a first character of '\0'.
utsname Uname() {
  utsname u{};
  if (uname(&u) != 0) u = utsname{};
  return u;
}

// Percent-encodes everything but unreserved characters and '/', for a file:// address.
std::string FileURL(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : path) {
    // Unsigned, because bytes of multi-byte characters may be negative as char: isalnum does not
    // accept those, and the shift below would give a negative index. The bytes C3 A9 come out as
    // "%C3%A9", a space as "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      url.push_back(ch);
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}


}  // namespace

void Device::Vibrate() {
  State& s = S();
  // Counted before the mode is looked at, so the count also covers vibrations that were only
  // recorded.
  ++s.vibrations;
  if (s.recordOnly) return;
#ifdef __EMSCRIPTEN__
  web::Vibrate(500);  // a page has no haptic device, only the browser's vibration
  return;
#endif
  if (!s.hapticTried) {
    s.hapticTried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
      s.hapticSubsystem = true;
      if (SDL_NumHaptics() > 0) {
        s.haptic = SDL_HapticOpen(0);
        if (s.haptic != nullptr && SDL_HapticRumbleInit(s.haptic) != 0) {
          Log::Error(std::string("Device: the haptic device cannot rumble (") + SDL_GetError() + ")");
          // Closed and set to null, so later calls skip the rumble instead of failing again each
          // time.
          SDL_HapticClose(s.haptic);
          s.haptic = nullptr;
        }
      }
    }
  }
  // Strength 0.75 of full, for 500 ms. The device stays open between calls until Shutdown.
  if (s.haptic != nullptr && SDL_HapticRumblePlay(s.haptic, 0.75f, 500) != 0)
    Log::Error(std::string("Device: rumble failed (") + SDL_GetError() + ")");
}

int Device::VibrationCount() { return S().vibrations; }

bool Device::ConnectedToInternet() {
  if (S().reachability) return *S().reachability;
#ifdef __EMSCRIPTEN__
  return web::Online();  // a page cannot list interfaces; the browser knows whether it is online
#else
  // Listing the interfaces is a netlink round trip: the answer stands for a second of real time,
  // however often the game asks (the banner wait every 0.1 s, the ads, a fast-forwarded run).
  State& s = S();
  const auto now = std::chrono::steady_clock::now();
  // A steady clock, so setting the system time neither stretches nor cuts the second.
  if (s.linkAskedAt && now - *s.linkAskedAt < std::chrono::seconds(1)) return s.linkUp;
  // Noted before the listing is tried, so a failure is also remembered for a second and not logged
  // on every call.
  s.linkAskedAt = now;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    Log::Error("Device: cannot list the network interfaces");
    return s.linkUp = false;
  }
  bool up = false;
  for (const ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
    // An interface can be listed without an address, and the pointer is then null.
    if (a->ifa_addr == nullptr) continue;
    const int family = a->ifa_addr->sa_family;
    // Other families, such as link-layer entries, do not show that the interface has an IP
    // address.
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    // The first interface that passes ends the loop through its `!up` condition.
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return s.linkUp = up;
#endif
}

void Device::OverrideReachability(std::optional<bool> reachable) { S().reachability = reachable; }

std::optional<std::string> Device::LocaleVariablesLanguage(const std::function<const char*(const char*)>& variable) {
  auto get = [&](const char* name) -> std::string_view {
    // A given callback replaces the environment for every variable read here, LANGUAGE included.
    const char* v = variable ? variable(name) : std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  std::string_view locale;
  // A variable set to an empty string counts as unset, and the next one is tried.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = get(name); !locale.empty()) break;
  // Returns before LANGUAGE is read, so a preference list has no effect under C, POSIX or
  // "C.UTF-8".
  if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "en";
  // LANGUAGE is a list of preferences, heeded only under a real locale (as gettext does).
  if (std::string_view list = get("LANGUAGE"); !locale.empty() && !list.empty()) {
    // With "xx:pt_BR:en", "xx" is not in the table and is passed over, then "pt_BR" gives "pt".
    // Empty entries are skipped too. If nothing fits, the locale itself decides below.
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string code = LocaleLanguage(list.substr(0, colon));
      if (!code.empty() && LanguageName(code) != "Unknown") return code;
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  if (locale.empty()) return std::nullopt;
  // Unlike the list entries, the locale's own language need not be in the table: "sv_SE.UTF-8"
  // gives "sv".
  std::string code = LocaleLanguage(locale);
  if (code.empty()) return std::nullopt;
  return code;
}

std::string Device::SystemLanguage() {
  if (S().language) return *S().language;
  // Where the locale variables say (desktop Unix), they decide; SDL reads only LANG and
  // LANGUAGE of them, and the system's own settings elsewhere.
#ifndef __EMSCRIPTEN__  // the page's environment holds only its own LANG=C.UTF-8
  if (std::optional<std::string> code = LocaleVariablesLanguage()) return *code;
#endif
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // SDL orders the locales by preference, so only the first is read. The code is copied out
    // before the array is freed.
    std::string code = locales[0].language != nullptr ? LocaleLanguage(locales[0].language) : std::string();
    SDL_free(locales);
    if (!code.empty()) return code;
  }
  return "en";
}

void Device::OverrideSystemLanguage(std::optional<std::string> code) { S().language = std::move(code); }

std::string Device::DeviceName() {
  if (S().deviceName) return *S().deviceName;
  std::array<char, 256> host{};
  // The buffer starts zeroed and its last byte is held back, so a name cut to fit still ends in
  // '\0'.
  if (gethostname(host.data(), host.size() - 1) != 0 || host[0] == '\0') return "unknown";
  return host.data();
}

std::string Device::DeviceModel() {
  if (S().deviceModel) return *S().deviceModel;
  const utsname u = Uname();
  return u.machine[0] != '\0' ? std::string("PC ") + u.machine : std::string("PC");
}

std::string Device::OperatingSystem() {
  if (S().operatingSystem) return *S().operatingSystem;
  const utsname u = Uname();
  // When uname failed, only SDL's platform name is given, with no release.
  if (u.sysname[0] == '\0') return SDL_GetPlatform();
  return std::string(u.sysname) + " " + u.release;
}

void Device::OverrideDeviceName(std::optional<std::string> name) { S().deviceName = std::move(name); }
void Device::OverrideDeviceModel(std::optional<std::string> model) { S().deviceModel = std::move(model); }
void Device::OverrideOperatingSystem(std::optional<std::string> os) { S().operatingSystem = std::move(os); }

std::string Device::AppVersion() { return S().appVersion; }
void Device::SetAppVersion(std::string version) { S().appVersion = std::move(version); }

std::string Device::PersistentDataPath() {
  State& s = S();
  // Resolved once and kept; a path set beforehand wins, and the user folder is then not looked up.
  if (!s.dataPath.empty()) return s.dataPath;
  if (char* pref = SDL_GetPrefPath("Stackwell", "stackwell")) {
    // SDL's path ends in a separator, which callers of this method do not expect.
    s.dataPath = WithoutTrailingSlash(pref);
    SDL_free(pref);
  } else {
    Log::Error(std::string("Device: no user data folder (") + SDL_GetError() + "), using ./stackwell-data");
    // Relative to the working directory. The call stores the path in the same state `s` refers to,
    // so the return below gives it.
    SetPersistentDataPath("stackwell-data");
  }
  return s.dataPath;
}

bool Device::SetPersistentDataPath(std::string path) {
  path = WithoutTrailingSlash(std::move(path));
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Stored before the outcome is checked, so the path stays in use even when this returns false.
  S().dataPath = path;
  // `ec` is tested first because is_directory overwrites it.
  if (ec || !std::filesystem::is_directory(path, ec)) {
    Log::Error("Device: cannot create the data folder " + Quoted(path, kQuotedPathLimit));
    return false;
  }
  return true;
}

// The `engine::` is needed: without it the name would find this method itself and recurse without
// end.
std::string Device::Base64Encode(std::span<const uint8_t> bytes) { return engine::Base64Encode(bytes); }

std::optional<std::vector<uint8_t>> Device::Base64Decode(std::string_view text) { return engine::Base64Decode(text); }

bool Device::OpenURL(std::string_view url) {
  State& s = S();
  s.opened.emplace_back(url);
  if (s.recordOnly) return true;
  // A string_view need not end in '\0', so the recorded copy supplies the C string.
  if (SDL_OpenURL(s.opened.back().c_str()) != 0) {
    Log::Error("Device: could not open " + s.opened.back() + " (" + SDL_GetError() + ")");
    return false;
  }
  Log::Info("Device: opened " + s.opened.back());
  return true;
}

const std::vector<std::string>& Device::Opened() { return S().opened; }

bool Device::Share(std::string_view text, std::string_view filePath) {
  State& s = S();
  s.shared.push_back(ShareRecord{std::string(text), std::string(filePath)});
  if (s.recordOnly) return true;
#ifdef __EMSCRIPTEN__
  Log::Info("Device: share sheet opened");
  return web::Share(s.shared.back().text, s.shared.back().file);
#endif
  // Text and file are handled independently: a failed copy does not stop the file from being
  // opened, but the result is then false. With both empty nothing is done and the result is true.
  bool ok = true;
  if (!text.empty()) {
    if (SDL_SetClipboardText(s.shared.back().text.c_str()) == 0) {
      Log::Info("Device: share text copied to the clipboard");
    } else {
      Log::Error(std::string("Device: could not copy the share text (") + SDL_GetError() + ")");
      ok = false;
    }
  }
  if (!filePath.empty()) {
    std::error_code ec;
    // The shared path may be relative to the working directory, while a file address needs the
    // full path.
    const std::string absolute = std::filesystem::absolute(std::filesystem::path(filePath), ec).string();
    const std::string url = FileURL(ec ? std::string(filePath) : absolute);
    if (SDL_OpenURL(url.c_str()) == 0) {
      Log::Info("Device: opened the shared file " + url);
    } else {
      Log::Error("Device: could not open the shared file " + url + " (" + SDL_GetError() + ")");
      ok = false;
    }
  }
  return ok;
}

const std::vector<ShareRecord>& Device::Shared() { return S().shared; }

void Device::SetRecordOnly(bool recordOnly) { S().recordOnly = recordOnly; }
bool Device::RecordOnly() { return S().recordOnly; }

// Overrides, record-only mode and the data path stay as they are.
void Device::ClearRecords() {
  State& s = S();
  s.vibrations = 0;
  s.opened.clear();
  s.shared.clear();
}

void Device::Shutdown() {
  State& s = S();
  // The device is closed before its subsystem goes. Clearing `hapticTried` as well lets a later
  // Vibrate open everything again.
  if (s.haptic != nullptr) SDL_HapticClose(s.haptic);
  s.haptic = nullptr;
  if (s.hapticSubsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  s.hapticSubsystem = false;
  s.hapticTried = false;
}

}  // namespace engine

namespace engine {
namespace {
// Two-letter codes must stay lower case, since LanguageCode compares them with lowered input. It
// reaches the two regional Chinese entries only by name or through its own "zh" branch.
constexpr Device::Language kLanguages[] = {
    {"en", "English"},    {"vi", "Vietnamese"}, {"th", "Thai"},      {"ar", "Arabic"},   {"id", "Indonesian"},
    {"ja", "Japanese"},   {"ko", "Korean"},     {"zh", "Chinese"},   {"fr", "French"},   {"de", "German"},
    {"es", "Spanish"},    {"pt", "Portuguese"}, {"ru", "Russian"},   {"it", "Italian"},  {"tr", "Turkish"},
    {"hi", "Hindi"},      {"ms", "Malay"},      {"nl", "Dutch"},     {"pl", "Polish"},   {"ro", "Romanian"},
    {"af", "Afrikaans"},  {"sr", "Serbian"},    {"hr", "Croatian"},  {"sh", "SerboCroatian"},
    {"zh-TW", "ChineseTraditional"},            {"zh-CN", "ChineseSimplified"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Letters only, or letters and digits too; never empty, at most `longest` long.
bool Subtag(std::string_view text, size_t shortest, size_t longest, bool digits) {
  if (text.size() < shortest || text.size() > longest) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalpha(u) || (digits && std::isdigit(u)))) return false;
  }
  return true;
}
}  // namespace

std::span<const Device::Language> Device::Languages() { return kLanguages; }

std::string Device::LanguageName(std::string_view code) {
  // The whole code goes first, so "zh-TW" finds its own entry; cut to "zh" it would come out as
  // "Chinese". The comparison minds case: "PT" is "Unknown".
  for (const auto& l : kLanguages)
    if (code == l.code) return std::string(l.name);
  // "pt-BR", "en_US": the language part decides.
  std::string_view base = code.substr(0, code.find_first_of("-_."));
  for (const auto& l : kLanguages)
    if (base == l.code) return std::string(l.name);
  return "Unknown";
}

std::optional<std::string> Device::LanguageCode(std::string_view value) {
  const std::string text = Lower(value);
  // Names come before tags: "thai" has four letters and would fail the language part's limit of
  // three.
  for (const auto& l : kLanguages)
    if (text == Lower(l.name)) return std::string(l.code);
  // Accepted although it has no table entry; LanguageName gives "Unknown" back for it.
  if (text == "unknown") return text;
  // A language tag: two or three letters, then subtags of one to eight letters or digits.
  std::vector<std::string_view> parts;
  // The parts are views into `text`, which must outlive them. "zh-hant-hk" splits into "zh",
  // "hant" and "hk"; a trailing separator, as in "pt-", leaves an empty part that the check below
  // rejects.
  for (std::string_view rest = text;;) {
    const size_t cut = rest.find_first_of("-_");
    parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  const std::string_view base = parts[0];
  if (!Subtag(base, 2, 3, false)) return std::nullopt;
  for (size_t i = 1; i < parts.size(); ++i)
    if (!Subtag(parts[i], 1, 8, true)) return std::nullopt;
  if (base == "zh") {
    // The script says more than the region ("zh-Hant-CN" is traditional); then the region.
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "hant") return std::string("zh-TW");
      if (parts[i] == "hans") return std::string("zh-CN");
    }
    // The region counts only straight after the language: "zh-hk" gives "zh-TW". Plain "zh", or
    // one with another region, goes on to the table and stays "zh".
    if (parts.size() > 1 && (parts[1] == "tw" || parts[1] == "hk" || parts[1] == "mo")) return std::string("zh-TW");
    if (parts.size() > 1 && (parts[1] == "cn" || parts[1] == "sg")) return std::string("zh-CN");
  }
  // Subtags are dropped here, so "pt-br" gives "pt". A well-formed tag whose language is not in
  // the table, such as "sv-se", gives nullopt.
  for (const auto& l : kLanguages)
    if (base == l.code) return std::string(base);
  return std::nullopt;
}

}  // namespace engine
