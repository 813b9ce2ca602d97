/*
 * Switches one panel between a name box and the score boards. Opening the box sets a mode, OK
 * sends a sign-in or a rename according to it, and success leads to the boards, which are filled
 * from the last good read and filled again when a new read answers. The service's callbacks hold a
 * Ref to the view and test it before use, and a visit number tells an answer to the present box
 * from one to an earlier box.
 */
#include "screen/LeaderboardView.h"

#include <cctype>

#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "screen/LocalizationUILabel.h"
#include "screen/PanelFit.h"

namespace {
void Say(const engine::Ref<engine::Text>& label, std::string_view text) {
  if (label) label->text(text);
}
}  // namespace

std::string LeaderboardView::NameFont(const std::string& name, const std::string& latinFont) {
  size_t latin = 0, all = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // UTF-8 continuation bytes are skipped, so both counts are in characters: "Zoé" is four bytes
    // but counts as three, all Latin.
    if ((c & 0xc0) == 0x80) continue;  // inside a character
    ++all;
    // ASCII letters and digits, and the Latin letters of two bytes (accents, Latin Extended).
    if ((c < 0x80 && std::isalnum(c)) || (c >= 0xc3 && c <= 0xc9)) ++latin;
  }
  // Latin needs a strict majority. Two Latin letters and two Hangul ones give 4 > 4, which fails,
  // so the script's face is used. An empty name or "---" also gets past this line, but FontFor
  // finds no script in it and returns the Latin face.
  if (latin * 2 > all) return latinFont;
  return LocalizationUILabel::FontFor(name, latinFont);
}

void LeaderboardView::Open() {
  if (!panel) return;
  PanelFit::Apply(top.get(), engine::Screen::width(), engine::Screen::height());
  panel->SetActive(true);
  // A game of this player ranked while the boards are up: they show it.
  engine::Ref<LeaderboardView> self(this);
  // The handler stays set after the panel closes; the ShowsBoards test keeps a ranked game from
  // opening it again.
  LeaderboardService::Current().onGameRanked = [self] {
    if (self && self->ShowsBoards()) self->ShowBoards();
  };
}

void LeaderboardView::ShowNameBox(NameMode mode) {
  mode_ = mode;
  ++visit_;
  Open();
  if (!panel) return;
  if (signIn) signIn->SetActive(true);
  if (boards) boards->SetActive(false);
  // A stale answer returns without clearing this flag, so each new box has to clear it or OK would
  // stay blocked.
  sending_ = false;
  Say(signInStatus, "");
  Say(nameCaption, mode == NameMode::Rename ? "CHANGE YOUR NAME" : "CHOOSE A NAME");
  Say(nameHint, "1 TO 16 LETTERS, ANY SCRIPT");
  // Unasked, the box says what it is for and where it is found again.
  Say(nameNote, mode == NameMode::Prompt ? "YOUR GAMES GO ON THE BOARDS UNDER IT.\nNOT NOW? CLOSE. YOU CAN SIGN IN LATER\nFROM OPTIONS, ABOUT, LEADERBOARD."
                                         : "");
  Say(closeCaption, mode == NameMode::Rename ? "BACK" : "CLOSE");
  if (nameField) {
    nameField->SetTextWithoutNotify(LeaderboardService::Current().LocalUserName());
    engine::Selectable::SetFocus(nameField->gameObject(), false);
  }
}

void LeaderboardView::ShowSignIn(std::function<void()> onSignedIn) {
  onSignedIn_ = std::move(onSignedIn);
  ShowNameBox(NameMode::SignIn);
}

void LeaderboardView::ShowPrompt(std::function<void()> onClosed) {
  // Drops an action left by an earlier ShowSignIn, which would otherwise run when this prompt
  // signs the player in.
  onSignedIn_ = nullptr;
  onClosed_ = std::move(onClosed);
  ShowNameBox(NameMode::Prompt);
}

void LeaderboardView::ShowRename() {
  if (!LeaderboardService::Current().IsSignedIn()) return;
  ShowNameBox(NameMode::Rename);
}

void LeaderboardView::OnSignInOk() {
  if (!nameField || sending_) return;  // one request at a time: a second OK would make a second player
  const std::string name = nameField->text();
  if (name.empty()) {
    Say(signInStatus, "TYPE A NAME");
    return;
  }
  LeaderboardService& service = LeaderboardService::Current();
  engine::Ref<LeaderboardView> self(this);
  // An answer to a box since closed (or opened again) changes nothing on screen.
  auto stale = [self, visit = visit_] { return !self || !self->IsOpen() || self->visit_ != visit; };
  sending_ = true;
  if (mode_ == NameMode::Rename) {
    // An unchanged name goes straight to the boards without a request.
    if (name == service.LocalUserName()) {
      sending_ = false;
      ShowBoards();
      return;
    }
    Say(signInStatus, "RENAMING...");
    service.Rename(name, [self, stale](bool ok, const std::string& why) {
      if (stale()) return;
      self->sending_ = false;
      if (!ok) return Say(self->signInStatus, why);
      self->ShowBoards();  // read again: the boards carry the new name
    });
    return;
  }
  Say(signInStatus, "SIGNING IN...");
  service.SignIn(name, [self, stale](bool ok, const std::string& why) {
    if (stale()) return;
    self->sending_ = false;
    if (!ok) return Say(self->signInStatus, why);
    // Moved out and cleared before it runs, so the action runs once and may set a new one without
    // losing it.
    auto then = std::move(self->onSignedIn_);
    self->onSignedIn_ = nullptr;
    if (then) then();
    self->ShowBoards();
  });
}

void LeaderboardView::ShowBoards() {
  if (!panel) return;
  if (!IsOpen()) Open();
  if (signIn) signIn->SetActive(false);
  if (boards) boards->SetActive(true);
  Say(closeCaption, "CLOSE");
  // Shows the boards already held while the new read is under way.
  Fill();
  // One read at a time. However many calls come during a read, they leave one flag, and so one
  // further read after it.
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  Say(boardStatus, "LOADING...");
  engine::Ref<LeaderboardView> self(this);
  LeaderboardService::Current().ReadBoards([self](bool ok, const std::vector<LeaderboardBoard>& read) {
    if (!self) return;
    self->reading_ = false;
    // A failed read keeps the earlier boards on screen, under the "NO CONNECTION" status.
    if (ok) self->read_ = read;
    self->Fill();
    Say(self->boardStatus, ok ? "" : "NO CONNECTION");
    if (self->readAgain_) {
      self->readAgain_ = false;
      if (self->ShowsBoards()) self->ShowBoards();
    }
  });
}

void LeaderboardView::OnTab(int board) {
  // Clamped to the three tabs: -1 gives 0 and 7 gives 2. The casts of tab_ to size_t rely on it
  // not being negative.
  tab_ = board < 0 ? 0 : board > 2 ? 2 : board;
  Fill();
}

void LeaderboardView::Back() {
  // The mode stays Rename after the boards return, so the box itself must be showing too;
  // otherwise back would keep showing the boards and never close the panel.
  if (IsOpen() && mode_ == NameMode::Rename && signIn && signIn->activeSelf()) {
    ShowBoards();
    return;
  }
  Close();
}

void LeaderboardView::Close() {
  // Makes any sign-in or rename still under way stale, even if the panel is opened again before
  // its answer.
  ++visit_;
  engine::Selectable::SetFocus(nullptr, false);
  if (panel) panel->SetActive(false);
  onSignedIn_ = nullptr;
  sending_ = false;
  mode_ = NameMode::SignIn;
  // Runs last, from a local copy, so an action that opens the panel again finds the state already
  // reset and its own callbacks are kept.
  auto closed = std::move(onClosed_);
  onClosed_ = nullptr;
  if (closed) closed();
}

std::vector<std::string> LeaderboardView::ShownNames() const {
  std::vector<std::string> names;
  if (!ShowsBoards()) return names;
  const LeaderboardBoard* board = static_cast<size_t>(tab_) < read_.size() ? &read_[static_cast<size_t>(tab_)] : nullptr;
  if (board)
    for (const LeaderboardEntry& e : board->top) names.push_back(e.name);
  return names;
}

void LeaderboardView::Fill() {
  for (size_t i = 0; i < tabShades.size(); ++i)
    if (tabShades[i]) tabShades[i]->SetActive(static_cast<int>(i) != tab_);
  // Null until a read has brought this tab's board; the rows then show "---" with no rank or
  // score.
  const LeaderboardBoard* board = static_cast<size_t>(tab_) < read_.size() ? &read_[static_cast<size_t>(tab_)] : nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& row = rows[i];
    const LeaderboardEntry* e = board && i < board->top.size() ? &board->top[i] : nullptr;
    if (row.rank) row.rank->text(e ? std::to_string(e->rank) : "");
    if (row.name) {
      row.name->text(e ? e->name : "---");
      // Chosen again at each fill, since a row can hold a name in another script after a tab
      // change or a new read.
      row.name->fontPath = NameFont(row.name->text(), nameFont);
    }
    if (row.score) row.score->text(e ? std::to_string(e->score) : "");
  }
  if (meLine) {
    if (!LeaderboardService::Current().IsSignedIn()) meLine->text("");
    else if (board && board->me) meLine->text("YOU  #" + std::to_string(board->me->rank) + "  " + std::to_string(board->me->score));
    else meLine->text("YOU  NOT RANKED YET");
  }
}
