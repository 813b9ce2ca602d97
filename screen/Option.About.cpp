// The about page: sharing, the feedback mail, store pages and the leaderboard report.
#include <fmt/format.h>

#include "engine/Device.h"
#include "screen/LeaderboardView.h"
#include "screen/GUIManager.h"
#include "screen/Option.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

// Percent-encodes byte by byte, so a UTF-8 letter of several bytes gives one lower-case escape per
// byte: "é" becomes "%c3%a9". Printable ASCII outside the reserved list, such as '-' or '(',
// passes unchanged.
std::string Option::MyEscapeURL(std::string_view url) {
  static constexpr std::string_view kReserved = "!\"#$%&'+,/:;<=>?@[]\\^`{}|";
  std::string escaped;
  escaped.reserve(url.size() * 3);
  // The bytes must be unsigned: as negative chars, those from 0x80 up would format with a minus
  // sign instead of two hex digits.
  for (unsigned char c : url) {
    if (c == ' ') {
      escaped += "%20";  // the '+' a space first becomes is turned into %20 in the end
    } else if (c < 0x20 || c > 0x7E || kReserved.find(static_cast<char>(c)) != std::string_view::npos) {
      escaped += fmt::format("%{:02x}", c);
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

void Option::OnTellFriendButtonClick() { GUIManager::instance()->ShareHighScore(); }

void Option::OnFeedbackButtonClick() {
  std::string body = fmt::format(
      "\n\n------------------------\nDevice Name: {}\nDevice Model: {}\nOS Version: {}\nApp Name: Stackwell (Lite)\n"
      "Country: {}\nApp Version: {}\n-----DO NOT DELETE-----",
      engine::Device::DeviceName(), engine::Device::DeviceModel(), engine::Device::OperatingSystem(),
      engine::Device::LanguageName(engine::Device::SystemLanguage()), engine::Device::AppVersion());
  // Only the two values are escaped. The '?', '&' and '=' around them must stay raw, or the mail
  // program would see no separate subject and body.
  engine::Device::OpenURL("mailto:" + GameConfig::SUPPORT_MAIL() + "?subject=" + MyEscapeURL("Feedback for Stackwell") +
                          "&body=" + MyEscapeURL(body));
}

void Option::OnRateUsButtonClick() { engine::Device::OpenURL(GameConfig::APP_URL()); }
void Option::OnMoreAppButtonClick() { engine::Device::OpenURL(GameConfig::MORE_APP_URL()); }

void Option::OnOtherGameButtonClick(int index) {
  auto& pages = GameConfig::OTHER_GAME_URLS();
  // The sign is tested first, because a negative index cast to size_t would become a huge one.
  if (index >= 0 && index < static_cast<int>(pages.size())) engine::Device::OpenURL(pages[static_cast<size_t>(index)]);
}

void Option::ReportHighScore() {
  LeaderboardService::Current().ReportScore(GameManager::instance()->HighScore(), GameConfig::LEADERBOARD_ID(),
                                            nullptr);  // a failed report is ignored
}

// Signed in: what waits is sent and the boards are shown; else the name box first.
void Option::OnLeaderboardButtonClick() {
  if (LeaderboardService::Current().IsSignedIn()) {
    ReportHighScore();
    if (LeaderboardView* view = LeaderboardView::instance()) view->ShowBoards();
    return;
  }
  // The login callback may run after the panel is gone, so it holds a Ref and tests it before
  // reporting the score.
  engine::Ref<Option> self(this);
  GUIManager::instance()->Login([self] {
    if (self) self->ReportHighScore();
  });
}
