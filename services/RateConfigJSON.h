#pragma once
#include <string>

#include "services/BaseJSON.h"

// The remote configuration answer: {"code":0,"data":true}. `data`: the custom-colour editor asks
// for a rating first.
struct RateConfigJSON : BaseJSON {
  bool data = false;

  bool ReadJson(const nlohmann::json& object, std::string& why) {
    return BaseJSON::ReadJson(object, why) && ReadMember(object, "data", data, why);
  }
};
