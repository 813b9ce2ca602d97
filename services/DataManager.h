#pragma once
#include <cstdint>

#include "services/SingletonMono.h"

// Game-wide data kept in the store: the remote configuration flag and the chosen language.
class DataManager : public SingletonMono<DataManager> {
  // ---- Remote configuration ----
 public:
  // Whether confirming custom colours first asks for a rating. The value fetched in this run wins,
  // else the stored "A" (the last successful fetch), else false. Writing stores "A" and saves at
  // once, so a fetched value survives a crash.
  bool IsEnableRequestRate() const;
  void IsEnableRequestRate(bool value);

 private:
  int32_t _enableRequestRateCode = -1;  // -1: not fetched in this run; else 1 or 0

  // ---- Localization ----
 public:
  // The chosen language, a Locale value, under "LanguageId": read from the store at every
  // access (-1 until the first start has chosen); writing stores it (no explicit save).
  int32_t languageID() const;
  void languageID(int32_t value);
  // Starts loading the localization table and, when no language was chosen on an earlier run,
  // chooses one from the device's system language.
  void Start() override;
  // The language id for a device language code ("pt", "zh-TW"); 0 (US) for any language that
  // has no column of its own. Arabic gets its own column, AR.
  static int32_t LanguageIdFor(const std::string& systemLanguage);
  // ---- end of localization
};
