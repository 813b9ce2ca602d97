/*
 * Builds one JSON object that describes the running game, from session values and the board to
 * what the screen, the panels, the device and the store hold. DumpState fills it section by
 * section from the managers, while the small helpers above it turn tiles, references, stored keys
 * and the scene tree into JSON values. The object keeps insertion order, so the order of the
 * assignments is the order of the output. The game, GUI, board and audio managers must exist
 * before the call; the leaderboard, the watch view, the skin material and the active scene may be
 * absent.
 */
#include "app/StateDump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board/BaseTile.h"
#include "board/BoardManager.h"
#include "content/Look.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/LeaderboardView.h"
#include "screen/WatchView.h"
#include "screen/NumberScore.h"
#include "screen/Option.h"
#include "services/AudioManager.h"
#include "services/UtilExtension.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"
#include "session/StoreKeys.h"

using nlohmann::ordered_json;

namespace {

// A float as its shortest decimal, so 0.7f reads 0.7 and not 0.699999988.
double Short(float value) {
  // Seven significant digits drop the noise that widening adds: 0.1f widens to about
  // 0.10000000149, prints as 0.1 and parses back as the double nearest 0.1. Neighbouring floats
  // can come out equal, since telling any two apart may take nine digits.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

// The tile holds its cells as offsets, so the tile's location is added to give board positions: a
// tile at (4, 10) with the offset (-1, 0) yields [3, 10].
ordered_json Cells(const BaseTile& tile) {
  ordered_json cells = ordered_json::array();
  for (const Location& c : tile.Cells()) cells.push_back({tile.location.x + c.x, tile.location.y + c.y});
  return cells;
}

// An empty reference counts as hidden, so callers need no check of their own.
bool Visible(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

std::string Displayed(const engine::Ref<NumberScore>& d) { return d ? d->Displayed() : std::string(); }

ordered_json Store() {
  ordered_json store = ordered_json::object();
  engine::Prefs& prefs = engine::Prefs::Current();
  for (const StoreKey& key : StoreKeys()) {
    // A key the store does not hold is left out, so a reader can tell it from one that holds zero
    // or an empty string.
    if (!prefs.HasKey(key.name)) continue;
    switch (key.type) {
      case StoreKey::Type::Int: store[key.name] = prefs.GetInt(key.name); break;
      case StoreKey::Type::Float: store[key.name] = Short(prefs.GetFloat(key.name)); break;
      case StoreKey::Type::String: store[key.name] = prefs.GetString(key.name); break;
    }
  }
  return store;
}

bool HandlesPointer(const engine::GameObject& o) {
  // A disabled handler does not count, so the search in Targets goes on to the parent.
  for (const auto& c : o.components())
    if (c->isActiveAndEnabled() && dynamic_cast<const engine::PointerHandler*>(c.get())) return true;
  return false;
}

// Where each pointer target is on screen, [x, y, width, height] in screen pixels, under the
// name of the object that takes its presses (first of a name wins): what a test that clicks
// a real window aims at.
void Targets(const engine::GameObject& o, const engine::View2D& view, ordered_json& out) {
  // The object's own flag is enough here, because the walk never goes below an inactive parent.
  if (!o.activeSelf()) return;
  for (const auto& c : o.components())
    if (auto* d = dynamic_cast<const engine::Drawable*>(c.get()); d && d->raycastTarget && d->isActiveAndEnabled()) {
      // A drawable is often only a part of the control, such as a label inside a button, so the
      // nearest ancestor with an enabled handler gives the name. If the climb passes the root
      // without finding one, the object's own name is used.
      const engine::GameObject* handler = &o;
      while (handler && !HandlesPointer(*handler)) handler = handler->parent();
      const std::string& name = (handler ? handler : &o)->name();
      // Parents are visited before their children, so an area on the control itself is kept over
      // one of a label inside it.
      if (!out.contains(name)) {
        const engine::RectF w = d->WorldRect();
        // World y grows upwards, so the top edge is y + h. Sizes need only the scale: a width of
        // 200 at scale 0.5 is 100 pixels.
        const engine::Vec2 topLeft = view.ToScreen({w.x, w.y + w.h, 0.f});
        out[name] = {Short(topLeft.x), Short(topLeft.y), Short(w.w * view.scale), Short(w.h * view.scale)};
      }
      // One area per object is enough, so its further drawables are not looked at.
      break;
    }
  for (size_t i = 0; i < o.childCount(); ++i) Targets(*o.GetChild(i), view, out);
}

}  // namespace

ordered_json DumpState() {
  GameManager& game = *GameManager::instance();
  GUIManager& gui = *GUIManager::instance();
  ordered_json s;
  s["frame"] = engine::Time::frameCount();
  s["time"] = engine::Time::time();
  s["realtime"] = engine::Time::realtimeSinceStartup();
  // Float values go through Short to keep widening noise out of the output; integers, flags and
  // the clock readings are written as they come.
  s["timeScale"] = Short(engine::Time::timeScale());
  s["gameState"] = GameStateName(game.gameState);
  s["score"] = game.Score();
  s["hightScore"] = game.HighScore();
  s["level"] = game.Level();
  s["levelSpeed"] = game.LevelSpeed();
  s["speed"] = Short(game.speed);
  s["autoLevelUp"] = game.AutoLevelUp();
  s["scoreToLevelUp"] = game.ScoreToLevelUp();
  s["curScoreLevelUp"] = game.CurScoreLevelUp();
  s["isMatch"] = game.isMatch;
  s["isFastMoveDown"] = game.IsFastMoveDown;
  s["isPause"] = game.IsPause();
  s["isSound"] = game.IsSound();
  s["isQuickDown"] = game.isQuickDown;
  s["isGesture"] = game.isGesture;
  s["skinID"] = game.SkinID();
  s["nextTileType"] = TileTypeName(game.NextTileType());
  s["directionIndex"] = game.DirectionIndex();

  if (BaseTile* t = game.currentTile.get()) {
    ordered_json current;
    current["type"] = TileTypeName(t->type);
    current["x"] = t->location.x;
    current["y"] = t->location.y;
    current["rostateIndex"] = t->rotationIndex;
    current["locked"] = t->isLockLeftAndRight;
    current["cells"] = Cells(*t);
    ordered_json shown = ordered_json::array();
    // One flag per child in child order, taken from the child's own state, so each flag keeps its
    // place even when some children are switched off.
    for (size_t i = 0; i < t->gameObject()->childCount(); ++i) shown.push_back(t->gameObject()->GetChild(i)->activeSelf());
    current["shown"] = std::move(shown);
    s["current"] = std::move(current);
  } else {
    // The key stays present with null when no tile is falling, so a reader need not test for it
    // first.
    s["current"] = nullptr;
  }

  ordered_json tiles = ordered_json::array();
  // Empty references are skipped, so a position in this array need not match the index in
  // game.tiles.
  for (const auto& ref : game.tiles)
    if (const BaseTile* t = ref.get()) tiles.push_back({{"type", TileTypeName(t->type)}, {"cells", Cells(*t)}});
  s["tiles"] = std::move(tiles);

  ordered_json filled = ordered_json::array();
  // One string per row, starting with y = 0, and one character per column. If only x = 3 is filled
  // in a row, it reads "...#......".
  for (int y = 0; y < 25; ++y) {
    std::string row(10, '.');
    for (int x = 0; x < 10; ++x)
      if (game.tileFilled[x][y]) row[x] = '#';
    filled.push_back(row);
  }
  s["filled"] = std::move(filled);

  ordered_json preview = ordered_json::array();
  for (const auto& cell : game.tileNext)
    if (cell) {
      engine::Vec3 p = cell->localPosition();
      // Preview cells sit on a grid with a step of 0.25, so dividing gives whole grid steps: 0.5
      // becomes 2 and -0.25 becomes -1. Rounding rather than truncating keeps a value such as
      // 1.9999999 from becoming 1.
      preview.push_back({std::lround(p.x / 0.25f), std::lround(p.y / 0.25f)});
    }
  s["preview"] = std::move(preview);

  // These are the texts the displays show, apart from the numbers of the game manager above. The
  // JSON library turns a braced list into an object only when every element is a pair that starts
  // with a string; otherwise it becomes an array.
  s["displays"] = {{"score", Displayed(gui.score)}, {"level", Displayed(gui.level)}, {"speed", Displayed(gui.speed)},
                   {"hour", Displayed(gui.hour)},   {"minute", Displayed(gui.minute)}};
  s["labels"] = {{"scoreLabel", gui.scoreLabel ? gui.scoreLabel->text() : std::string()},
                 {"textLevelUp", gui.textLevelUp ? gui.textLevelUp->text() : std::string()}};
  BoardManager& board = *BoardManager::instance();
  s["visible"] = {{"pause", Visible(gui.pause)},
                  {"sound", Visible(gui.sound)},
                  {"saveNotice", Visible(gui.saveNotice)},
                  {"localOnly", Visible(gui.localOnlyNotice)},
                  {"mainView", Visible(gui.mainView)},
                  {"mainViewGrid", Visible(board.mainViewGrid)},
                  {"option", Visible(gui.option)},
                  {"exitGame", Visible(gui.exitGame)},
                  {"ratePrompt", Visible(gui.ratePrompt)},
                  {"levelUpIndicator", Visible(gui.levelUpIndicator)}};
  // These entries are added to the object assigned just above, so they must come after it; without
  // an option panel the three keys are absent.
  if (const Option* panel = gui.optionPanel.get()) {
    s["visible"]["customColorPanel"] = Visible(panel->customColorPanel);
    s["visible"]["colorPickerPanel"] = Visible(panel->colorPickerPanel);
    s["visible"]["RatingPrompt"] = Visible(panel->RatingPrompt);
  }
  // Inside this block the name board means the leaderboard view and hides the BoardManager
  // reference declared above.
  if (const LeaderboardView* board = LeaderboardView::instance()) {
    s["visible"]["leaderboard"] = board->IsOpen();
    // What the panel shows: the name box (its caption and message) or the boards (the names).
    const WatchView* watch = WatchView::IsInstanceValid() ? WatchView::instance() : nullptr;
    const bool watching = watch && watch->Watching();
    const bool names = board->IsOpen() && !board->ShowsBoards() && !watching;
    auto said = [](const engine::Ref<engine::Text>& t) { return t ? t->text() : std::string(); };
    // A closed panel is tested first and gives an empty page, even if a game is still being
    // watched; the watch section below depends on watching alone.
    s["leaderboard"] = {{"page", !board->IsOpen() ? "" : watching ? "watch" : names ? "name" : "boards"},
                        {"caption", names ? said(board->nameCaption) : std::string()},
                        {"status", names ? said(board->signInStatus) : said(board->boardStatus)},
                        {"names", board->ShownNames()}};
    // A game from the boards being watched: what its own rules game shows, not the player's.
    if (watching) {
      ordered_json w = {{"player", watch->Player()}, {"caption", said(watch->caption)}, {"status", said(watch->status)},
                        {"state", said(watch->playState)}};
      // Without a playback the section holds just the player and the three texts.
      if (const ReplayPlayback* p = watch->Playback()) {
        const rules::Game& g = p->game();
        ordered_json rows = ordered_json::array();
        for (int y = 0; y < rules::Game::kRows; ++y) {
          std::string row;
          for (int x = 0; x < rules::Game::kWidth; ++x) row += g.Filled(x, y) ? '#' : '.';
          rows.push_back(row);
        }
        // update adds these keys and keeps the ones already in w. The cast passes through the
        // plain number, so the kinds of the rules game and TileType must keep the same numbering.
        w.update({{"paused", p->paused()}, {"speed", p->speed()}, {"frame", p->frame()}, {"frames", p->frames()},
                  {"finished", p->Finished()}, {"score", g.score()},
                  {"nextTileType", TileTypeName(static_cast<TileType>(static_cast<int>(g.nextKind())))},
                  {"filled", std::move(rows)},
                  {"displays", {{"score", said(watch->score)}, {"level", said(watch->level)}, {"speed", said(watch->speed)}}}});
      }
      s["watch"] = std::move(w);
    }
  }
  // The day's challenge: armed or in play, and the ghost raced (kept after its game ends).
  {
    const ChallengeRace& race = game.Challenge();
    ordered_json c = {{"armed", race.Armed()}, {"day", race.Challenge().day}, {"followed", race.Followed()}};
    // The frame, both scores and their difference are present only while a race is followed. The
    // player's own value is the first argument of Difference, and swapping the two would change
    // what is reported.
    if (race.Followed())
      c.update({{"frame", race.FollowedFrame()}, {"ghost", race.FollowedGhost()}, {"own", race.FollowedOwn()},
                {"difference", ChallengeRace::Difference(race.FollowedOwn(), race.FollowedGhost())}});
    s["challenge"] = std::move(c);
  }
  // The colours the skin material holds, as the store writes them.
  if (const auto& skin = game.SkinMaterial()) {
    s["skin"] = {{"top", UtilExtension::ColorToHex(ToColor32(skin->GetColor(GameManager::kTopColorProperty)))},
                 {"bottom", UtilExtension::ColorToHex(ToColor32(skin->GetColor(GameManager::kBottomColorProperty)))}};
  }
  ordered_json audio = AudioManager::instance()->StateJson();
  // A float kept in JSON is widened to a double, so it is read back as a float and shortened. The
  // contains test comes first because operator[] would insert a null under a missing key, and
  // is_number because get<float> throws on a string or null.
  for (const char* volume : {"bgmVolume", "sfxVolume"})
    if (audio.contains(volume) && audio[volume].is_number()) audio[volume] = Short(audio[volume].get<float>());
  s["audio"] = std::move(audio);
  s["vibrations"] = engine::Device::VibrationCount();
  s["opened"] = engine::Device::Opened();
  ordered_json shared = ordered_json::array();
  for (const auto& r : engine::Device::Shared()) shared.push_back({{"text", r.text}, {"file", r.file}});
  s["shared"] = std::move(shared);
  ordered_json targets = ordered_json::object();
  if (const engine::Scene* scene = engine::Scene::Active()) {
    // The view is fitted to the present screen size, so the targets follow a resized window. With
    // no active scene the targets stay an empty object.
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    view.Fit(engine::Screen::width(), engine::Screen::height());
    // Roots are walked in scene order, which settles which object wins when two share a name.
    for (size_t i = 0; i < scene->rootCount(); ++i) Targets(*scene->GetRoot(i), view, targets);
  }
  s["targets"] = std::move(targets);
  s["log"] = engine::Log::Recorded();
  s["store"] = Store();
  return s;
}
