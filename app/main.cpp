#include <CLI/CLI.hpp>
#include <cstdio>
#include <regex>

#include "app/Options.h"
#include "app/ReplayRunner.h"
#include "app/WindowedApp.h"
#include "engine/Device.h"

int main(int argc, char** argv) {
  Options options;
  CLI::App cli{"Stackwell: a falling-block puzzle on a handheld's LCD"};
  std::string size;
  std::string seed;
  cli.add_flag("--headless", options.headless, "No window: fixed 1/60 s steps, input from a script");
  cli.add_option("--data-dir", options.dataDir, "Folder of the store and share.jpg");
  cli.add_option("--seed", seed, "Seed of the shared random generator");
  cli.add_option("--size", size, "Screen size WxH in pixels");
  cli.add_option("--set", options.sets, "Write a store key before start: KEY=VALUE");
  cli.add_option("--script", options.script, "Replay script");
  cli.add_option("--state", options.stateFile, "Write the state as JSON after the last frame");
  cli.add_option("--screenshot", options.screenshotFile, "Write the screen as PNG after the last frame");
  cli.add_option("--frames", options.frames, "Frames to run without a script")->check(CLI::NonNegativeNumber);
  cli.add_option("--api-base-url", options.apiBaseUrl, "The API server's base URL");
  cli.add_option("--device-language", options.deviceLanguage, "The device's system language, as a name");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (!size.empty()) {
    std::smatch m;
    if (!std::regex_match(size, m, std::regex(R"((\d{1,5})x(\d{1,5}))")) || std::stoi(m[1]) == 0 ||
        std::stoi(m[2]) == 0) {
      std::fprintf(stderr, "stackwell: --size must be WxH, for example 720x1280\n");
      return 2;
    }
    options.width = std::stoi(m[1]);
    options.height = std::stoi(m[2]);
  }
  if (!seed.empty()) {
    try {
      size_t used = 0;
      options.seed = std::stoull(seed, &used);
      if (used != seed.size()) throw std::invalid_argument(seed);
    } catch (const std::exception&) {
      std::fprintf(stderr, "stackwell: --seed must be a whole number\n");
      return 2;
    }
  }
  engine::Device::SetAppVersion("0.1.0");
  return options.headless ? RunHeadless(options) : RunWindowed(options);
}
