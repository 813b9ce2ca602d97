#include <cctype>
#include <map>

#include "engine/Device.h"
#include "engine/Prefs.h"
#include "services/ConfigManager.h"
#include "services/DataManager.h"
#include "services/Locale.h"
#include "services/StoreKeys.h"

int32_t DataManager::languageID() const { return ReadInt(store_keys::LanguageId); }

void DataManager::languageID(int32_t value) { engine::Prefs::Current().SetInt(store_keys::LanguageId.name, value); }

int32_t DataManager::LanguageIdFor(const std::string& systemLanguage) {
  // The language part of a tag: "zh-TW" and "pt_BR" are Chinese and Portuguese.
  std::string code;
  for (char c : systemLanguage) {
    if (c == '-' || c == '_' || c == '.') break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const std::map<std::string, Locale, std::less<>> kByCode = {
      {"af", Locale::AF},
      // The table has an Arabic column: Arabic devices read it.
      {"ar", Locale::AR},
      {"zh", Locale::CN},
      {"fr", Locale::FR},
      {"id", Locale::ID},
      {"in", Locale::ID},  // the old code for Indonesian, still reported by some phones
      {"ja", Locale::JP},
      {"ko", Locale::KO},
      {"pt", Locale::BR},
      {"ro", Locale::RO},
      {"ru", Locale::RU},
      // Serbo-Croatian and the languages it names today.
      {"sh", Locale::SR},
      {"sr", Locale::SR},
      {"hr", Locale::SR},
      {"bs", Locale::SR},
      {"es", Locale::ES},
      {"th", Locale::TH},
      {"vi", Locale::VN},
  };
  auto it = kByCode.find(code);
  return static_cast<int32_t>(it == kByCode.end() ? Locale::US : it->second);
}

void DataManager::Start() {
  ConfigManager* config = ConfigManager::instance();
  if (config) config->StartCoroutine(config->ProgressLoadConfig(nullptr));
  // A language chosen on an earlier run stays, whatever the device says now.
  if (languageID() != -1) return;
  languageID(LanguageIdFor(engine::Device::SystemLanguage()));
}
