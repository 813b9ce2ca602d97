/*
 * Switches one panel between the name box, the boards and a watched game, and sends the player's
 * requests to the leaderboard service. Each answer comes back through a callback that first checks
 * the view still exists; for requests made from the name box or by PLAY it also compares `visit_`,
 * which moves on whenever a name box is shown or the panel closes. Board answers are stored in
 * `read_` and `challengeBoard_`, and Fill draws whichever the chosen tab points at. Close is where
 * the pending callbacks and the sending state are reset.
 */
#include "screen/LeaderboardView.h"

#include <cctype>

#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "screen/LocalizationUILabel.h"
#include "screen/PanelFit.h"
#include "screen/WatchView.h"
#include "screen/GUIManager.h"
#include "session/GameManager.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"

namespace {
using L = LocalizationIndexes;

// One of the panel's texts in the player's language, in capitals like every caption, drawn run by
// run (a name or digits in it keep their own face) and smaller when it is wider than `width`;
// the English text when the table has none.
void Say(const engine::Ref<engine::Text>& label, const char* id, std::string_view english, float size, float width) {
  if (!label) return;
  std::string value = id ? LocalizationManager::instance().GetString(id) : std::string();
  if (value.empty()) value = std::string(english);
  value = LocalizationUILabel::ToUpper(value);
  label->fontPerRun = true;
  // Measured on the capitals, since those are what must fit in `width`; the size is set before the
  // text is written.
  label->fontSize = LocalizationUILabel::ShrinkSize(value, LocalizationUILabel::FontFor(value, label->fontPath), size, width);
  label->text(value);
}

// The leaderboard service's statuses come in English; each has its text in the table.
const char* StatusId(std::string_view english) {
  static constexpr std::pair<std::string_view, const char*> kStatuses[] = {
      {"NO CONNECTION", L::LB_STATUS_NO_CONNECTION}, {"NAME NOT ALLOWED", L::LB_STATUS_NAME_NOT_ALLOWED},
      {"UNKNOWN PLAYER", L::LB_STATUS_UNKNOWN_PLAYER}, {"NAME TAKEN", L::LB_STATUS_NAME_TAKEN},
      {"TRY LATER", L::LB_STATUS_TRY_LATER},         {"SERVER ERROR", L::LB_STATUS_SERVER_ERROR},
      {"NOT SIGNED IN", L::LB_STATUS_NOT_SIGNED_IN},
  };
  for (const auto& [words, id] : kStatuses)
    if (english == words) return id;
  // Say takes a null id as no translation, so a status outside the table appears in the service's
  // own words, in capitals.
  return nullptr;
}

constexpr float kBoxWidth = 560.f;
void SayStatus(const engine::Ref<engine::Text>& label, std::string_view english) {
  Say(label, StatusId(english), english, 24.f, kBoxWidth);
}
}  // namespace

void LeaderboardView::Open() {
  if (!panel) return;
  // Fitted at each opening, before the panel becomes active, so a screen that changed size since
  // the last time is taken into account.
  PanelFit::Apply(top.get(), engine::Screen::width(), engine::Screen::height());
  panel->SetActive(true);
  // A game of this player ranked while the boards are up: they show it.
  engine::Ref<LeaderboardView> self(this);
  // The hook stays set after the panel closes. ShowsBoards keeps it from reopening a closed panel
  // or replacing the name box or a watched game.
  LeaderboardService::Current().onGameRanked = [self] {
    if (self && self->ShowsBoards()) self->ShowBoards();
  };
}

void LeaderboardView::ShowNameBox(NameMode mode) {
  mode_ = mode;
  // Moved on before anything is shown, so an answer meant for an earlier box counts as stale from
  // here.
  ++visit_;
  Open();
  if (!panel) return;
  if (signIn) signIn->SetActive(true);
  if (boards) boards->SetActive(false);
  sending_ = false;
  // A null id with empty English clears the line, so a status from an earlier visit does not
  // linger.
  Say(signInStatus, nullptr, "", 24.f, kBoxWidth);
  if (mode == NameMode::Rename) Say(nameCaption, L::LB_CHANGE_YOUR_NAME, "CHANGE YOUR NAME", 30.f, kBoxWidth);
  else Say(nameCaption, L::LB_CHOOSE_NAME, "CHOOSE A NAME", 30.f, kBoxWidth);
  Say(nameHint, L::LB_NAME_HINT, "1 TO 16 LETTERS, ANY SCRIPT", 20.f, kBoxWidth);
  // Unasked, the box says what it is for and where it is found again.
  if (mode == NameMode::Prompt)
    Say(nameNote, L::LB_PROMPT_NOTE,
        "YOUR GAMES GO ON THE BOARDS UNDER IT.\nNOT NOW? CLOSE. YOU CAN SIGN IN LATER\nFROM OPTIONS, ABOUT, LEADERBOARD.", 22.f,
        kBoxWidth);
  else
    Say(nameNote, nullptr, "", 22.f, kBoxWidth);
  // The key names what Back will do: a rename returns to the boards, the other modes close the
  // panel.
  if (mode == NameMode::Rename) Say(closeCaption, L::LB_BACK, "BACK", 28.f, 280.f);
  else Say(closeCaption, L::CLOSE_LABEL, "CLOSE", 28.f, 280.f);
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
  // A callback left by an earlier ShowSignIn must not run if the player signs in from this prompt.
  // `onClosed_` waits for Close, even when the player signs in and goes on to the boards first.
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
    Say(signInStatus, L::LB_TYPE_A_NAME, "TYPE A NAME", 24.f, kBoxWidth);
    return;
  }
  LeaderboardService& service = LeaderboardService::Current();
  engine::Ref<LeaderboardView> self(this);
  // An answer to a box since closed (or opened again) changes nothing on screen.
  auto stale = [self, visit = visit_] { return !self || !self->IsOpen() || self->visit_ != visit; };
  sending_ = true;
  if (mode_ == NameMode::Rename) {
    // An unchanged name needs no request. `sending_` is undone by hand here because no answer will
    // come to clear it.
    if (name == service.LocalUserName()) {
      sending_ = false;
      ShowBoards();
      return;
    }
    Say(signInStatus, L::LB_RENAMING, "RENAMING...", 24.f, kBoxWidth);
    service.Rename(name, [self, stale](bool ok, const std::string& why) {
      // A stale answer leaves `sending_` alone: Close and ShowNameBox have already cleared it, and
      // by now it may belong to a newer request.
      if (stale()) return;
      self->sending_ = false;
      if (!ok) return SayStatus(self->signInStatus, why);
      self->ShowBoards();  // read again: the boards carry the new name
    });
    return;
  }
  Say(signInStatus, L::LB_SIGNING_IN, "SIGNING IN...", 24.f, kBoxWidth);
  service.SignIn(name, [self, stale](bool ok, const std::string& why) {
    if (stale()) return;
    self->sending_ = false;
    if (!ok) return SayStatus(self->signInStatus, why);
    // Taken out of the member before it is called, so it runs once and may set a new callback
    // without that being wiped afterwards.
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
  Say(closeCaption, L::CLOSE_LABEL, "CLOSE", 28.f, 280.f);
  // One read runs at a time, and it carries on if the panel closes. Calls made meanwhile only
  // raise `readAgain_`, so three calls during one read lead to a single further read, not three.
  if (reading_) {
    readAgain_ = true;
    Fill();
    return;
  }
  reading_ = true;
  Say(boardStatus, L::LB_LOADING, "LOADING...", 28.f, 580.f);
  // Comes after the status is written, because Fill looks at that text: with no board read yet the
  // rows are hidden behind LOADING..., while boards from an earlier read stay visible during the
  // new one.
  Fill();
  engine::Ref<LeaderboardView> self(this);
  LeaderboardService::Current().ReadBoards([self](bool ok, const std::vector<LeaderboardBoard>& read) {
    if (!self) return;
    self->reading_ = false;
    // A failed read keeps the earlier boards, which then stay on screen along with the NO
    // CONNECTION status.
    if (ok) self->read_ = read;
    if (ok) Say(self->boardStatus, nullptr, "", 28.f, 580.f);
    else Say(self->boardStatus, L::LB_STATUS_NO_CONNECTION, "NO CONNECTION", 28.f, 580.f);
    self->Fill();
    if (self->readAgain_) {
      // Lowered before ShowBoards starts the next read, so a game ranked during that read can
      // raise it again. If the boards are no longer shown the repeat is dropped.
      self->readAgain_ = false;
      if (self->ShowsBoards()) self->ShowBoards();
    }
  });
}

void LeaderboardView::OnTab(int board) {
  // Out-of-range tabs are clamped: -1 gives 0 and 7 gives 3.
  tab_ = board < 0 ? 0 : board > kChallengeTab ? kChallengeTab : board;
  // ShowBoards does not read this board, so it is asked for each time its tab is chosen. Fill
  // meanwhile draws the one from the last read, if there was one.
  if (tab_ == kChallengeTab) ReadChallengeBoard();
  Fill();
}

void LeaderboardView::CloseForGame() {
  Close();
  // The boards are reached through the options: the game is played with neither over it.
  if (GUIManager* gui = GUIManager::IsInstanceValid() ? GUIManager::instance() : nullptr; gui && gui->option)
    gui->option->SetActive(false);
}

const LeaderboardBoard* LeaderboardView::ShownBoard() const {
  if (tab_ == kChallengeTab) return challengeBoard_ ? &*challengeBoard_ : nullptr;
  // Null when the tab has no board yet, as with tab 2 while `read_` holds two. The pointer goes
  // into `read_` or `challengeBoard_` and must not be kept across a read, which replaces them.
  return static_cast<size_t>(tab_) < read_.size() ? &read_[static_cast<size_t>(tab_)] : nullptr;
}

void LeaderboardView::ReadChallengeBoard() {
  if (readingChallenge_) return;
  readingChallenge_ = true;
  engine::Ref<LeaderboardView> self(this);
  LeaderboardService::Current().ReadChallengeBoard([self](bool ok, const LeaderboardBoard& read) {
    if (!self) return;
    self->readingChallenge_ = false;
    if (ok) self->challengeBoard_ = read;
    // The player may have changed tab while waiting: the board is kept either way, but drawn only
    // if its tab is still chosen.
    if (self->tab_ == kChallengeTab) self->Fill();
  });
}

void LeaderboardView::OnPlayChallenge() {
  if (!ShowsBoards() || startingChallenge_) return;
  LeaderboardService& service = LeaderboardService::Current();
  // Captures nothing and looks up both instances when it runs, so the later answers can carry
  // copies of it.
  auto ordinary = [] {
    if (LeaderboardView* v = LeaderboardView::instance()) v->CloseForGame();
    if (GameManager* g = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr) g->PlayFromIdle();
  };
  // Offline or nobody signed in: an ordinary game, as the challenge's ticket cannot be had.
  if (!service.IsSignedIn()) {
    ordinary();
    return;
  }
  startingChallenge_ = true;
  const unsigned visit = visit_;
  engine::Ref<LeaderboardView> self(this);
  service.ReadChallenge([self, visit, ordinary](bool ok, const DailyChallenge& day) {
    if (!self || self->visit_ != visit) return;
    if (!ok) {
      self->startingChallenge_ = false;
      ordinary();
      return;
    }
    LeaderboardService::Current().ReadChallengeTicket([self, visit, ordinary, day](bool ok, const LeaderboardTicket& ticket) {
      if (!self || self->visit_ != visit) return;
      if (!ok) {
        self->startingChallenge_ = false;
        ordinary();
        return;
      }
      // The ghost comes when it comes (none while nobody has played today): the game starts now.
      self->startingChallenge_ = false;
      self->CloseForGame();
      GameManager* g = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
      if (!g) return;
      g->PlayChallenge(day, ticket);
      // CloseForGame has moved `visit_` on, so the ghost is matched by ticket id instead. One that
      // arrives after another challenge has begun, with a different ticket, is dropped.
      LeaderboardService::Current().ReadGhost([ticketId = ticket.id](bool ok, const ChallengeGhost& ghost) {
        GameManager* g = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
        if (ok && g && g->Challenge().Armed() && g->Challenge().Ticket().id == ticketId) g->ChallengeGhostRead(ghost);
      });
    });
  });
}

void LeaderboardView::OnRow(int row) {
  if (!ShowsBoards() || row < 0) return;
  const LeaderboardBoard* board = ShownBoard();
  // With four entries on the board, rows 0 to 3 can be pressed and row 6 does nothing; an entry
  // whose `game` is zero or less has nothing to watch.
  if (!board || static_cast<size_t>(row) >= board->top.size() || board->top[static_cast<size_t>(row)].game <= 0) return;
  WatchView* watch = WatchView::instance();
  if (!watch || !watch->root) return;
  // Only the boards box is hidden and the panel stays open. ShowsBoards is therefore false while
  // watching, which holds off further row presses and refreshes until EndWatching.
  if (boards) boards->SetActive(false);
  Say(closeCaption, L::LB_BACK, "BACK", 28.f, 280.f);
  watch->Watch(board->top[static_cast<size_t>(row)]);
}

void LeaderboardView::WatchOwn(const WatchedGame& game) {
  WatchView* watch = WatchView::instance();
  if (!panel || !watch || !watch->root) return;
  Open();
  if (signIn) signIn->SetActive(false);
  if (boards) boards->SetActive(false);
  // Set before Play, since a replay that fails to decode leads to EndWatching, which uses this
  // flag to close the panel rather than show the boards.
  watchingOwn_ = true;
  Say(closeCaption, L::LB_BACK, "BACK", 28.f, 280.f);
  // A replay that does not decode says so and comes back here through EndWatching.
  watch->Play(game);
}

void LeaderboardView::EndWatching() {
  if (!IsOpen()) return;
  if (watchingOwn_) {
    watchingOwn_ = false;
    Close();
    return;
  }
  if (boards) boards->SetActive(true);
  Say(closeCaption, L::CLOSE_LABEL, "CLOSE", 28.f, 280.f);
  Fill();
}

void LeaderboardView::Back() {
  // A watched game takes the back key first, so one press leaves the game and not the whole panel.
  if (WatchView* watch = WatchView::IsInstanceValid() ? WatchView::instance() : nullptr; watch && watch->Watching()) {
    watch->Back();
    return;
  }
  // `mode_` is still Rename after a rename has led to the boards, so the box itself must be
  // showing too; otherwise back on the boards would reload them instead of closing.
  if (IsOpen() && mode_ == NameMode::Rename && signIn && signIn->activeSelf()) {
    ShowBoards();
    return;
  }
  Close();
}

void LeaderboardView::Close() {
  ++visit_;
  if (WatchView* watch = WatchView::IsInstanceValid() ? WatchView::instance() : nullptr; watch && watch->Watching()) {
    watch->Back();
  }
  watchingOwn_ = false;
  engine::Selectable::SetFocus(nullptr, false);
  if (panel) panel->SetActive(false);
  onSignedIn_ = nullptr;
  sending_ = false;
  mode_ = NameMode::SignIn;
  // Run last, with the panel hidden and the state reset, so the callback may open the panel again.
  // Emptying the member first keeps a second Close from running it twice.
  auto closed = std::move(onClosed_);
  onClosed_ = nullptr;
  if (closed) closed();
}

std::vector<std::string> LeaderboardView::ShownNames() const {
  std::vector<std::string> names;
  if (!ShowsBoards()) return names;
  const LeaderboardBoard* board = ShownBoard();
  if (board)
    for (const LeaderboardEntry& e : board->top) names.push_back(e.name);
  return names;
}

void LeaderboardView::Fill() {
  // The challenge's board has PLAY where the others have CHANGE NAME.
  if (renameKey) renameKey->SetActive(tab_ != kChallengeTab);
  if (challengeKey) challengeKey->SetActive(tab_ == kChallengeTab);
  for (size_t i = 0; i < tabShades.size(); ++i)
    if (tabShades[i]) tabShades[i]->SetActive(static_cast<int>(i) != tab_);
  const LeaderboardBoard* board = ShownBoard();
  // Nothing read yet and a status to say (LOADING..., NO CONNECTION): it stands alone, not over
  // the empty rows.
  const bool rowsShown = board || !boardStatus || boardStatus->text().empty();
  // Goes over the widgets, not the entries: with ten rows and three entries, the last seven show
  // "---" with no rank or score, and entries beyond the rows are not drawn.
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& row = rows[i];
    if (row.name && row.name->gameObject()->parent()) row.name->gameObject()->parent()->SetActive(rowsShown);
    const LeaderboardEntry* e = board && i < board->top.size() ? &board->top[i] : nullptr;
    if (row.rank) row.rank->text(e ? std::to_string(e->rank) : "");
    if (row.name) {
      // Run by run, each script in its face, as the local ranking draws names.
      row.name->fontPerRun = true;
      row.name->fontPath = nameFont;
      row.name->text(e ? e->name : "---");
    }
    if (row.score) row.score->text(e ? std::to_string(e->score) : "");
  }
  if (meLine) {
    auto word = [](const char* id, const char* english) {
      const std::string v = LocalizationManager::instance().GetString(id);
      return LocalizationUILabel::ToUpper(v.empty() ? english : v);
    };
    std::string line;
    // Signed out, the line is blank. A player ranked 12 with 4800 points reads "YOU  #12  4800" in
    // English.
    if (!LeaderboardService::Current().IsSignedIn()) line = "";
    else if (board && board->me) line = word(L::LB_YOU, "YOU") + "  #" + std::to_string(board->me->rank) + "  " + std::to_string(board->me->score);
    else line = word(L::LB_YOU, "YOU") + "  " + word(L::LB_NOT_RANKED, "NOT RANKED YET");
    meLine->fontPerRun = true;
    meLine->text(line);
  }
}
