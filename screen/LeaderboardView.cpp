#include "screen/LeaderboardView.h"

#include <cctype>

#include "engine/Selectable.h"
#include "screen/LocalizationUILabel.h"

std::string LeaderboardView::NameFont(const std::string& name, const std::string& latinFont) {
  size_t latin = 0, all = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if ((c & 0xc0) == 0x80) continue;  // inside a character
    ++all;
    // ASCII letters and digits, and the Latin letters of two bytes (accents, Latin Extended).
    if ((c < 0x80 && std::isalnum(c)) || (c >= 0xc3 && c <= 0xc9)) ++latin;
  }
  if (latin * 2 > all) return latinFont;
  return LocalizationUILabel::FontFor(name, latinFont);
}

void LeaderboardView::ShowSignIn(std::function<void()> onSignedIn) {
  onSignedIn_ = std::move(onSignedIn);
  if (!panel) return;
  panel->SetActive(true);
  if (signIn) signIn->SetActive(true);
  if (boards) boards->SetActive(false);
  if (signInStatus) signInStatus->text("");
  if (nameField) {
    nameField->SetTextWithoutNotify(LeaderboardService::Current().LocalUserName());
    engine::Selectable::SetFocus(nameField->gameObject(), false);
  }
}

void LeaderboardView::OnSignInOk() {
  if (!nameField) return;
  const std::string name = nameField->text();
  if (name.empty()) {
    if (signInStatus) signInStatus->text("TYPE A NAME");
    return;
  }
  if (signInStatus) signInStatus->text("SIGNING IN...");
  engine::Ref<LeaderboardView> self(this);
  LeaderboardService::Current().SignIn(name, [self](bool ok, const std::string& why) {
    if (!self) return;
    if (!ok) {
      if (self->signInStatus) self->signInStatus->text(why);
      return;
    }
    auto then = std::move(self->onSignedIn_);
    self->onSignedIn_ = nullptr;
    if (then) then();
    self->ShowBoards();
  });
}

void LeaderboardView::ShowBoards() {
  if (!panel) return;
  panel->SetActive(true);
  if (signIn) signIn->SetActive(false);
  if (boards) boards->SetActive(true);
  Fill();
  if (reading_) return;
  reading_ = true;
  if (boardStatus) boardStatus->text("LOADING...");
  engine::Ref<LeaderboardView> self(this);
  LeaderboardService::Current().ReadBoards([self](bool ok, const std::vector<LeaderboardBoard>& read) {
    if (!self) return;
    self->reading_ = false;
    if (ok) self->read_ = read;
    self->Fill();
    if (self->boardStatus) self->boardStatus->text(ok ? "" : "NO CONNECTION");
  });
}

void LeaderboardView::OnTab(int board) {
  tab_ = board < 0 ? 0 : board > 2 ? 2 : board;
  Fill();
}

void LeaderboardView::Close() {
  engine::Selectable::SetFocus(nullptr, false);
  if (panel) panel->SetActive(false);
  onSignedIn_ = nullptr;
}

void LeaderboardView::Fill() {
  for (size_t i = 0; i < tabShades.size(); ++i)
    if (tabShades[i]) tabShades[i]->SetActive(static_cast<int>(i) != tab_);
  const LeaderboardBoard* board = static_cast<size_t>(tab_) < read_.size() ? &read_[static_cast<size_t>(tab_)] : nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& row = rows[i];
    const LeaderboardEntry* e = board && i < board->top.size() ? &board->top[i] : nullptr;
    if (row.rank) row.rank->text(e ? std::to_string(e->rank) : "");
    if (row.name) {
      row.name->text(e ? e->name : "---");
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
