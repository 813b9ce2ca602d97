#pragma once
#include <string>

#include "services/BaseJSON.h"

// The remote configuration answer: {"code":0,"data":true}. `data`: the custom-colour editor asks
// for a rating first. An OK answer must carry it: a body of {} or {"code":0} from a broken server
// would otherwise turn the flag off as if the server had said false.
struct RateConfigJSON : BaseJSON {
  bool data = false;

  bool ReadJson(const nlohmann::json& object, std::string& why) {
    if (!BaseJSON::ReadJson(object, why) || !ReadMember(object, "data", data, why)) return false;
    if (code == 0 && !object.contains("data")) {
      why = "data is missing";
      return false;
    }
    return true;
  }
};
