/*
 * Turns response text into a JSON object, or into a reason why it is not one, and writes the log
 * lines for failed bodies and unexpected codes. The text is parsed once without exceptions; only
 * when that fails does a second pass run, to recover the parser's message.
 */
#include "services/RespondChecker.h"

#include "engine/Log.h"

namespace {

// Collects the parser's error description without letting it throw.
struct ErrorOnly : nlohmann::json_sax<nlohmann::json> {
  std::string message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false stops the parse, so message keeps the first error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    message = ex.what();
    return false;
  }
};

std::string_view TypeName(const nlohmann::json& value) { return value.type_name(); }

}  // namespace

std::optional<nlohmann::json> RespondChecker::ParseObject(const std::string& text, std::string& why) {
  // With the last argument false, a syntax error comes back as a discarded value instead of an
  // exception.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    ErrorOnly errors;
    nlohmann::json::sax_parse(text, &errors);
    why = errors.message.empty() ? "the response is not JSON" : errors.message;
    return std::nullopt;
  }
  // Valid JSON of another kind is refused too: the text [1] gives "the response is JSON array, not
  // an object".
  if (!value.is_object()) {
    why = "the response is JSON " + std::string(TypeName(value)) + ", not an object";
    return std::nullopt;
  }
  return value;
}

void RespondChecker::ReportException(const std::string& why) { engine::Log::Error("Exception = " + why); }

void RespondChecker::ReportErrorCode(int32_t code) {
  engine::Log::Info("[Network] Errorcode = " + std::to_string(code));
}
