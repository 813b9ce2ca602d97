/*
 * Checks the option panel's buttons by the traces they leave: pages opened and texts shared, as
 * recorded by the device, and scores sent to a scripted leaderboard. The escaping used for the
 * feedback mail is tested directly through OptionProbe, without a running game, while the About
 * tests first bring the game to its ready state.
 */
#include <gtest/gtest.h>

#include "screen/Option.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

struct OptionProbe {
  static std::string Escape(std::string_view text) { return Option::MyEscapeURL(text); }
};

namespace {

TEST(MailEscaping, ReservedBytesBecomeLowerCaseEscapesAndSpacesPercentTwenty) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Escaping goes byte by byte, so a two-byte letter gives two escapes. A space becomes %20 and
  // not a plus sign, and a real plus becomes %2b, so the two cannot be confused.
  for (Case c : {Case{"a b+c", "a%20b%2bc"}, Case{"x\ny", "x%0ay"}, Case{"az09-._~()", "az09-._~()"}, Case{"", ""},
                 Case{"Feedback for Stackwell", "Feedback%20for%20Stackwell"}, Case{"é", "%c3%a9"},
                 Case{"!\"#$%&'+,/:;<=>?@[]\\^`{}|", "%21%22%23%24%25%26%27%2b%2c%2f%3a%3b%3c%3d%3e%3f%40%5b%5d%5c%5e%60%7b%7d%7c"}})
    EXPECT_EQ(OptionProbe::Escape(c.in), c.out) << c.in;
}

class About : public GameFixture {
 protected:
  Option& option() { return *gui().optionPanel; }
};

TEST_F(About, LinksOpenTheirPagesAndTheMailCarriesTheDevice) {
  StartToReady();
  option().OnRateUsButtonClick();
  option().OnMoreAppButtonClick();
  option().OnOtherGameButtonClick(4);
  // Index 4 is the last valid one. Index 5 opens nothing, which leaves four entries: rate, more
  // apps, the other game and the mail.
  option().OnOtherGameButtonClick(5);  // there are five
  option().OnFeedbackButtonClick();
  const auto& opened = engine::Device::Opened();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], GameConfig::APP_URL());
  EXPECT_EQ(opened[1], GameConfig::MORE_APP_URL());
  EXPECT_EQ(opened[2], GameConfig::OTHER_GAME_URLS()[4]);
  const std::string& mail = opened[3];
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the mail begins with this prefix.
  EXPECT_EQ(mail.rfind("mailto:" + GameConfig::SUPPORT_MAIL() + "?subject=Feedback%20for%20Stackwell&body=%0a%0a", 0), 0u);
  EXPECT_NE(mail.find("App%20Name%3a%20Stackwell%20(Lite)"), std::string::npos);
  EXPECT_NE(mail.find("-----DO%20NOT%20DELETE-----"), std::string::npos);
}

TEST_F(About, TheLeaderboardGetsTheHighScoreOnlyFromASignedInPlayer) {
  ScriptedLeaderboardService board;
  LeaderboardService::SetCurrent(&board);
  engine::Prefs::Current().SetInt("HightScore", 4200);
  StartToReady();
  option().OnLeaderboardButtonClick();
  // Without a signed-in player the press sends nothing, and the later count of one shows that it
  // was not kept back for sending after sign-in.
  EXPECT_TRUE(board.reports.empty());
  board.signedIn = true;
  option().OnLeaderboardButtonClick();
  ASSERT_EQ(board.reports.size(), 1u);
  EXPECT_EQ(board.reports[0].score, 4200);
  EXPECT_EQ(board.reports[0].leaderboardId, GameConfig::LEADERBOARD_ID());
  // The service is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  LeaderboardService::SetCurrent(nullptr);
}

TEST_F(About, TellAFriendSharesTheHighScoreText) {
  engine::Prefs::Current().SetInt("HightScore", 12);
  StartToReady();
  option().OnTellFriendButtonClick();
  ASSERT_EQ(engine::Device::Shared().size(), 1u);
  EXPECT_EQ(engine::Device::Shared()[0].text.rfind("I scored 12 points at a stackwell game", 0), 0u);
}

}  // namespace
