/*
 * Reads the command line into Options, checks it, finds the data files and hands over to the
 * headless runner or the window. The parser writes most options straight into Options, while the
 * size, seed, network and ads arrive as text and are converted after the parse. Each failed check
 * ends the run with a message on stderr before either runner starts: status 2 for a wrong
 * argument, 1 for missing data files. The runner's own result is the exit status otherwise.
 */
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <regex>

#include "app/Options.h"
#include "app/ReplayRunner.h"
#include "app/Settings.h"
#include "app/Setup.h"
#include "app/WindowedApp.h"
#include "content/Localization.h"
#include "engine/AssetFolder.h"
#include "engine/Device.h"
#include "engine/Quoted.h"

#ifndef STACKWELL_VERSION
// Used when the build defines no version. It must be a string literal, because the version flag
// below joins it to another literal at compile time.
#define STACKWELL_VERSION "0.1.0"
#endif

namespace {
// Long enough for any of the parser's own sentences and the start of the argument it names.
constexpr std::size_t kParserMessageLimit = 200;

// Both limits are allowed values.
bool IsWindowSide(int side) { return side >= kMinWindowSide && side <= kMaxWindowSide; }

// Returns the exit status so that main can report and leave in one statement. The message is an
// argument and not the format, so a percent sign in it prints as it is.
int CommandLineError(const std::string& message) {
  std::fprintf(stderr, "stackwell: %s\n", message.c_str());
  return 2;
}

// The localization table stands for the data files: without it every text would be empty.
bool HasDataFiles(const std::string& folder) {
  // With an error code the check answers false for a folder that cannot be read, where the other
  // overload would throw.
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_regular_file(LocalizationTableFile(folder), ec);
}

bool OutputFolderExists(const std::string& path) {
  // A bare name such as out.json has no parent part and means the current folder, so it passes; so
  // does the empty path of an option that was not given. For runs/out.json the folder runs must
  // exist.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  return folder.empty() || std::filesystem::is_directory(folder, ec);
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App cli{"Stackwell: a falling-block puzzle on a handheld's LCD"};
  cli.footer(
      "Without --headless the game opens its window. Settings: ~/.config/stackwell/settings.ini (with --data-dir, in "
      "that folder).");
  cli.set_version_flag("--version", "stackwell " STACKWELL_VERSION, "Print the version and exit");
  std::string size;
  std::string seed;
  // Kept so that later options can require this flag or rule it out.
  CLI::Option* headless =
      cli.add_flag("--headless", options.headless, "No window: fixed 1/60 s steps, input from a script");
  cli.add_option("--data-dir", options.dataDir, "Folder of the store, settings.ini and share.jpg");
  cli.add_option("--seed", seed, "Seed of the shared random generator");
  cli.add_option("--size", size, "Screen size WxH in pixels (the window's size without --headless)");
  cli.add_option("--set", options.sets, "Write a store key before start: KEY=VALUE");
  cli.add_option("--script", options.script, "Replay script")->needs(headless);
  cli.add_option("--state", options.stateFile, "Write the state as JSON after the last frame")->needs(headless);
  cli.add_option("--screenshot", options.screenshotFile, "Write the screen as PNG after the last frame")->needs(headless);
  // An empty string from the validator means accepted, and any other is the error text. It sees
  // the raw text before conversion, so -5 is refused by its sign.
  cli.add_option("--frames", options.frames, "Frames to run without a script")
      ->check(CLI::Validator(
          [](std::string& value) { return value.starts_with("-") ? std::string("must be 0 or more") : std::string(); },
          "N >= 0"))
      ->needs(headless);
  cli.add_option("--api-base-url", options.apiBaseUrl, "The API server's base URL, ending in /");
  cli.add_option("--device-language", options.deviceLanguage,
                 "The device's system language: a code or an English name, any case (th, ar, pt-BR, zh-Hant, "
                 "Thai); any other value lists them all, as does the README's command line section");
  // Held as text so that an option left out, which stays empty, differs from one given as off.
  std::string network, ads;
  cli.add_option("--clock", options.clock, "The clock shows this local time and stands still: HH:MM (tests)");
  cli.add_option("--network", network, "The device reports network reachability (on) or none (off)")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_option("--ads", ads, "The ad network of a headless run: script (default) or house (the window's)")
      ->check(CLI::IsMember({"script", "house"}))
      ->needs(headless);
  cli.add_option("--record-script", options.recordScript,
                 "Window: run fixed 1/60 s frames and write the input received as a replay script; "
                 "SIGUSR1 holds the picture (a screenshot line) and resumes it (tests)")
      ->excludes(headless);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0.
    if (e.get_exit_code() == 0) return cli.exit(e);
    // The parser's message repeats the argument as given, which may be huge or binary.
    return CommandLineError(engine::Printable(e.what(), kParserMessageLimit) + " (see stackwell --help)");
  }
  if (!size.empty()) {
    // The bounds of the settings file's window size: a bigger surface only exhausts the memory.
    std::smatch m;
    // The whole text must match, so 720x1280 gives 720 and 1280 while 720x fails. At most five
    // digits a side keep std::stoi within range, and the match is tested first because the groups
    // are usable only after it succeeds.
    if (!std::regex_match(size, m, std::regex(R"((\d{1,5})x(\d{1,5}))")) || !IsWindowSide(std::stoi(m[1])) ||
        !IsWindowSide(std::stoi(m[2])))
      return CommandLineError("--size must be WxH with each side from " + std::to_string(kMinWindowSide) + " to " +
                              std::to_string(kMaxWindowSide) + " pixels, for example 720x1280, not " +
                              engine::Quoted(size));
    options.width = std::stoi(m[1]);
    options.height = std::stoi(m[2]);
    // Tells the window to use this size instead of the remembered size and place.
    options.sizeGiven = true;
  }
  if (!seed.empty()) {
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), value);
    // Parsing stops at the first character that is not a digit, so 12abc gives 12 with the end
    // short of the text and is refused. A minus sign, a leading space and a number too large for
    // the type fail as well.
    if (ec != std::errc() || end != seed.data() + seed.size())
      return CommandLineError("--seed must be a whole number, not " + engine::Quoted(seed));
    options.seed = value;
  }
  // Assigned only when the option was given, so otherwise the default in Options stands.
  if (!network.empty()) options.network = network == "on";
  options.houseAds = ads == "house";
  std::string error;
  if (!CheckCommonOptions(options, error)) return CommandLineError(error);
  // The run's outputs go into folders that exist: found out now, not after the run.
  for (const std::string* path : {&options.stateFile, &options.screenshotFile}) {
    // The address of the path tells which of the two options to name in the message.
    if (!OutputFolderExists(*path))
      return CommandLineError(std::string(path == &options.stateFile ? "--state " : "--screenshot ") +
                              engine::Quoted(*path, engine::kQuotedPathLimit) + ": its folder does not exist");
  }

#ifdef STACKWELL_SOURCE_ASSET_DIR
  // The developers' build, run where it was made.
  engine::SetFallbackAssetFolder(STACKWELL_SOURCE_ASSET_DIR);
#endif
  // Looked up after the fallback folder is set, so that the search can take it into account.
  const std::string assets = AssetFolder();
  if (!HasDataFiles(assets)) {
    // With no folder found, the message names the place where an installed game would keep the
    // table.
    const std::string where = assets.empty() ? engine::InstalledAssetFolder() : assets;
    std::fprintf(stderr,
                 "stackwell: the data files are missing: no %s; install the game whole or name their folder in "
                 "STACKWELL_ASSET_DIR\n",
                 engine::Printable(LocalizationTableFile(where), engine::kQuotedPathLimit).c_str());
    return 1;
  }
  // Set before the choice below, so both kinds of run report the same version.
  engine::Device::SetAppVersion(STACKWELL_VERSION);
  return options.headless ? RunHeadless(options) : RunWindowed(options);
}
