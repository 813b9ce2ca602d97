/*
 * Plays a recorded leaderboard game on a board of cells. Watch asks the service for the recording,
 * Play decodes it into a playback, Update advances that by real time, and OnFrame turns the game's
 * events into sounds and row blinks. Draw then copies the state to the cells, preview and labels;
 * without a playback it shows an empty board, as while loading or after a failure. A request
 * counter, raised by Watch and Back, decides whether an answer still counts.
 */
#include "screen/WatchView.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "engine/Time.h"
#include "rules/Pieces.h"
#include "screen/LocalizationUILabel.h"
#include "services/AudioManager.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"

namespace {
using L = LocalizationIndexes;

std::string Word(const char* id, const char* english) {
  const std::string v = LocalizationManager::instance().GetString(id);
  return LocalizationUILabel::ToUpper(v.empty() ? english : v);
}

// Writes only a changed text, since Draw passes the same values again and again.
void Say(const engine::Ref<engine::Text>& label, const std::string& value) {
  if (label && label->text() != value) label->text(value);
}

// A word of the box, smaller when it is wider than its place, each script in its face.
void Fit(const engine::Ref<engine::Text>& label, const std::string& value, float size, float width) {
  if (!label) return;
  label->fontPerRun = true;
  label->fontSize = LocalizationUILabel::ShrinkSize(value, LocalizationUILabel::FontFor(value, label->fontPath), size, width);
  Say(label, value);
}

constexpr double kFailSeconds = 1.5;  // the failure message stands this long, then the boards
}  // namespace

void WatchView::Watch(const LeaderboardEntry& entry) {
  if (entry.game <= 0) return;
  playback_.reset();
  player_ = entry.name;
  failedFor_ = -1;
  Show();
  Say(status, Word(L::LB_LOADING, "LOADING..."));
  // Watching a second game raises the counter from, say, 1 to 2, so the first game's late answer,
  // carrying 1, is dropped; Back raises it too, so an answer cannot revive a closed view.
  const unsigned asked = ++request_;
  engine::Ref<WatchView> self(this);
  LeaderboardService::Current().ReadGame(entry.game, [self, asked](bool ok, const WatchedGame& game) {
    if (!self || self->request_ != asked || !self->Watching()) return;
    if (!ok) return self->Fail();
    self->Play(game);
  });
}

bool WatchView::Play(const WatchedGame& game) {
  std::string why;
  const auto bytes = Base64Decode(game.replay);
  // `why` is filled only by the decoder; when the Base64 step already failed, the log names that
  // instead.
  auto replay = bytes ? DecodeReplay(*bytes, ReplayLimits{}, why) : std::nullopt;
  if (!Watching()) Show();
  if (!replay) {
    engine::Log::Error("Watch: game " + std::to_string(game.id) + " does not decode (" + (bytes ? why : "Base64") + ")");
    Fail();
    return false;
  }
  player_ = game.name;
  playback_ = std::make_unique<ReplayPlayback>(std::move(*replay));
  // Blink state left from an earlier game would hide rows of this one.
  blinkRows_.clear();
  blinkOff_ = false;
  lastPiece_ = -1;
  Say(status, "");
  Say(caption, Word(L::LB_WATCHING, "WATCHING") + "  " + player_);
  if (caption) caption->fontPerRun = true;
  Draw();
  return true;
}

void WatchView::Show() {
  if (root) root->SetActive(true);
  static constexpr std::pair<const char*, const char*> kHeads[] = {
      {L::NEXT_LABEL, "NEXT"}, {L::SCORE_LABEL, "SCORE"}, {L::LEVEL_LABEL, "LEVEL"}, {L::SPEED_LABEL, "SPEED"}};
  for (size_t i = 0; i < heads.size(); ++i) Fit(heads[i], Word(kHeads[i].first, kHeads[i].second), 22.f, 170.f);
  // Matches no state Draw computes, so the play state's word is looked up and written afresh.
  stateShown_ = -1;
  Say(caption, Word(L::LB_WATCHING, "WATCHING") + "  " + player_);
  if (caption) caption->fontPerRun = true;
  Draw();
}

// One message serves both a failed fetch and a recording that does not decode.
void WatchView::Fail() {
  playback_.reset();
  Say(status, Word(L::LB_STATUS_NO_CONNECTION, "NO CONNECTION"));
  failedFor_ = kFailSeconds;
  Draw();
}

void WatchView::TogglePause() {
  if (!playback_ || playback_->Finished()) return;
  if (playback_->paused()) playback_->GoOn();
  else playback_->Pause();
  Draw();
}

void WatchView::Faster() {
  if (!playback_) return;
  playback_->Faster();
  Draw();
}

// The callback comes last, when the playback is gone and the panel already hidden.
void WatchView::Back() {
  ++request_;
  playback_.reset();
  failedFor_ = -1;
  if (root) root->SetActive(false);
  if (onBack) onBack();
}

void WatchView::Update() {
  if (!Watching()) return;
  // The watcher's own clock: the player's game stays paused (its time scale 0) under the panel.
  const double seconds = engine::Time::unscaledDeltaTime();
  // Negative means no failure is showing. With frames of 0.4 s, 1.5 runs down to 1.1, 0.7, 0.3 and
  // -0.1, and the fourth frame goes back; until then the controls are not read.
  if (failedFor_ >= 0) {
    failedFor_ -= seconds;
    if (failedFor_ < 0) Back();
    return;
  }
  if (controlDown) {
    if (controlDown(Control::Back)) return Back();
    if (controlDown(Control::Pause)) TogglePause();
    if (controlDown(Control::Faster)) Faster();
  }
  if (!playback_) return;
  if (playback_->Advance(seconds, [this](uint64_t, const rules::Game& game) { OnFrame(game); }) > 0 ||
      playback_->Finished())
    Draw();
}

// What the player heard from these events, and the rows' blinks.
void WatchView::OnFrame(const rules::Game& game) {
  using Kind = rules::Event::Kind;
  AudioManager* audio = AudioManager::IsInstanceValid() ? AudioManager::instance() : nullptr;
  for (const rules::Event& e : game.events()) {
    SFXType sound = SFXType::None;
    switch (e.kind) {
      case Kind::Spawned:
        lastPiece_ = e.piece;
        lastX_ = game.piece(e.piece).at.x;
        break;
      case Kind::Moved:
        // Aside is heard, a fall is not.
        if (e.piece == lastPiece_ && game.piece(e.piece).at.x != lastX_) sound = SFXType::Move;
        // The position is the one after the whole frame, so two sideways moves of a piece in one
        // frame sound once: the second finds the column already stored.
        if (e.piece >= 0) lastX_ = game.piece(e.piece).at.x, lastPiece_ = e.piece;
        break;
      case Kind::Rotated: sound = SFXType::Rotate; break;
      case Kind::Landed: sound = SFXType::InGround; break;
      case Kind::RowsFull:
        sound = SFXType::Score;
        // The rows start dark; each RowsBlink flips them, and RowsCleared must empty the list or
        // whatever drops into those rows would blink too.
        blinkRows_ = e.piece >= 0 ? game.piece(e.piece).fullRows : std::vector<int>{};
        blinkOff_ = true;
        break;
      case Kind::RowsBlink: blinkOff_ = !blinkOff_; break;
      case Kind::RowsCleared: blinkRows_.clear(); blinkOff_ = false; break;
      case Kind::GameOver: sound = SFXType::GameOver; break;
      default: break;
    }
    if (sound != SFXType::None && audio) audio->PlaySFX(sound);
  }
}

// Layers matter: the well sets each cell on or off first, then the falling piece lights its own
// cells over it.
void WatchView::Draw() {
  const rules::Game* game = playback_ ? &playback_->game() : nullptr;
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y) {
      bool lit = game && game->Filled(x, y);
      if (lit && blinkOff_ && std::find(blinkRows_.begin(), blinkRows_.end(), y) != blinkRows_.end()) lit = false;
      if (auto& cell = cells[static_cast<size_t>(x)][static_cast<size_t>(y)]; cell && cell->activeSelf() != lit)
        cell->SetActive(lit);
    }
  // The falling piece is not in the well yet.
  if (const rules::Piece* p = game ? game->current() : nullptr; p && !p->locked)
    for (const rules::Cell& c : p->cells) {
      const int x = p->at.x + c.x, y = p->at.y + c.y;
      // A piece may reach outside the board, where its coordinates would index past the cells.
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
        if (auto& cell = cells[static_cast<size_t>(x)][static_cast<size_t>(y)]; cell) cell->SetActive(true);
    }
  std::array<bool, 16> next{};
  if (game) {
    const rules::PieceKind kind = game->nextKind();
    const rules::PieceState& shape = rules::ShapeOf(kind).states[static_cast<size_t>(rules::PlacementOf(kind).previewState)];
    int minX = 99, maxY = -99;
    for (const rules::Cell& c : shape) minX = std::min(minX, c.x), maxY = std::max(maxY, c.y);
    for (const rules::Cell& c : shape) {
      // Shifts the shape to the grid's top left, the highest y in row 0: cells (0,0), (1,0),
      // (2,0), (1,1) light slots 4, 5, 6 and 1.
      const int col = c.x - minX, row = maxY - c.y;
      if (col >= 0 && col < 4 && row >= 0 && row < 4) next[static_cast<size_t>(row * 4 + col)] = true;
    }
  }
  for (size_t i = 0; i < preview.size(); ++i)
    if (preview[i] && preview[i]->activeSelf() != next[i]) preview[i]->SetActive(next[i]);
  Say(score, game ? std::to_string(game->score()) : "");
  Say(level, game ? std::to_string(playback_->replay().settings.level) : "");
  Say(speed, game ? std::to_string(game->speedLevel()) : "");
  // The words are looked up only when what they say changes.
  const int shown = !playback_ ? 0 : playback_->Finished() ? 1 : playback_->paused() ? 2 : 2 + playback_->speed();
  // Speed 1 gives 3 and speed 2 gives 4, so a speed change passes this test as well. Only the play
  // state may follow it, as anything below is skipped on most draws.
  if (shown == stateShown_) return;
  stateShown_ = shown;
  Fit(playState, shown == 0   ? std::string()
                 : shown == 1 ? Word(L::GAME_OVER_LABEL, "GAME OVER")
                 : shown == 2 ? Word(L::PAUSE_LABEL, "PAUSE")
                              : "X" + std::to_string(playback_->speed()),
      26.f, 170.f);
}
