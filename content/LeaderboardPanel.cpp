/*
 * Builds the leaderboard once, as a tree of named objects under the canvas, and hands the pieces
 * that change later (texts, rows, shades, keys) to a LeaderboardView by filling its fields.
 * Presses travel the other way: each key's handler looks the view up when it is pressed and calls
 * one of its methods. The name box and the boards are two groups laid over the same area, so the
 * view switches between them, while the close key belongs to neither. Object names are part of the
 * contract, because captions are found by name both here and in the label table of
 * content/Localization.cpp.
 */
#include "content/LeaderboardPanel.h"

#include <functional>
#include <string>

#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "content/WatchPanel.h"
#include "engine/EventSystem.h"
#include "engine/Selectable.h"
#include "engine/TextField.h"
#include "screen/LeaderboardView.h"
#include "screen/LocalizationUILabel.h"
#include "screen/NamePrompt.h"
#include "screen/NumberScore.h"

using engine::GameObject;
using engine::Vec2;
using Kind = engine::ShapeRenderer::Kind;

namespace {

// Turns mockup coordinates, y down from the top left, into offsets from the panel's centre, y up.
// The panel sits at the middle of the design, so P(360, 640) is {0, 0} and the title's P(360, 82)
// is {0, 558}. Use it only under parents that rest at the panel's centre; children of a key or a
// row take plain local offsets.
Vec2 P(float x, float yFromTop) { return {x - look::kDesignWidth * 0.5f, look::kDesignHeight * 0.5f - yFromTop}; }

// Swallows pointer events so nothing under the panel is pressed through it.
class Blocker : public engine::Component, public engine::PointerHandler {};

// Multiplies both sides of the design: 720 by 1280 becomes a dim of 5760 by 10240.
constexpr float kDimReach = 8.f;

// The order of the children is the drawing order: shadow, face, caption. Only the face is made a
// raycast target, while the Button sits on the parent object. The caption object is named after
// the key plus "Caption", which is the name the localization table looks for, so renaming a key
// means renaming its entry there.
GameObject* Key(GameObject* parent, const char* name, Vec2 at, Vec2 size, std::string_view caption,
                std::function<void()> onClick, float fontSize = 26.f) {
  GameObject* b = build::Child(parent, name, at);
  build::Shape(build::Child(b, "Shadow", {0.f, -4.f}), Kind::RoundedRect, size, engine::Color{0.f, 0.f, 0.f, 0.3f})
      ->radius = 12.f;
  auto* face = build::Shape(build::Child(b, "Face", {0.f, 0.f}), Kind::RoundedRect, size, look::kButtonBig);
  face->radius = 12.f;
  face->raycastTarget = true;
  build::Label(b, std::string(name) + "Caption", {0.f, 0.f}, caption, fontSize, look::kInk, engine::Align::Center, size.x);
  b->AddComponent<engine::Button>()->onClick = std::move(onClick);
  return b;
}

// Looks the view up at press time and keeps no pointer to it, so a press that comes when there is
// no view does nothing.
std::function<void()> On(void (LeaderboardView::*handler)()) {
  return [handler] {
    if (LeaderboardView* v = LeaderboardView::instance()) (v->*handler)();
  };
}

// Draws two texts at one spot: first the unlit segments, then the live digits over them, which
// start empty. Both boxes have zero width and align right, so the digits end exactly at
// `rightEdge` however many there are. `name` is moved only in the second call, after the first has
// used it.
engine::Text* Digits(GameObject* parent, std::string name, Vec2 rightEdge, float size, std::string_view unlit) {
  build::Segment(parent, name + "Back", rightEdge, unlit, size, NumberScore::HIDE_COLOR, engine::Align::Right)->size = {0.f, size};
  engine::Text* t = build::Segment(parent, std::move(name), rightEdge, "", size, look::kInk, engine::Align::Right);
  t->size = {0.f, size};
  return t;
}

}  // namespace

void BuildLeaderboardPanel(GameObject* canvas) {
  // At the screen centre, as the options panel.
  GameObject* panel = build::Child(canvas, "leaderboardPanel", {look::kDesignWidth * 0.5f, look::kDesignHeight * 0.5f});
  panel->AddComponent<engine::PressGuard>();
  // The controllers sit beside the panel, always active, so they are found while it is hidden.
  GameObject* holder = build::Child(canvas, "[LeaderboardView]", {0.f, 0.f});
  // The canvas joins the scene only after BuildMainScene has finished with it, so the fields
  // filled in below are set before the view wakes.
  LeaderboardView* view = holder->AddComponent<LeaderboardView>();
  holder->AddComponent<NamePrompt>();
  view->panel = panel;
  view->nameFont = build::LabelFont(true);

  // As the options panel's dim: past the design, so the bars beside a fitted console are dimmed
  // and blocked too when the panel opens over the idle screen.
  GameObject* dim = build::Child(panel, "Dim", P(360.f, 640.f));
  build::Shape(dim, Kind::Rect, {look::kDesignWidth * kDimReach, look::kDesignHeight * kDimReach},
               engine::Color{0.f, 0.f, 0.f, 0.55f})
      ->raycastTarget = true;
  dim->AddComponent<Blocker>();
  // The box has the options box's place and size (and its fitting on unusual screens), so over
  // the options panel nothing of it shows around or below.
  GameObject* top = build::Child(panel, "top", {0.f, 0.f});
  view->top = top;
  // The box covers 20 to 700 across and 20 to 1260 down in mockup units, leaving a margin of 20 on
  // each side.
  GameObject* box = build::Child(top, "LeaderboardBox", P(360.f, 640.f));
  auto* bezel = build::Shape(box, Kind::RoundedRect, {680.f, 1240.f}, look::kBezel);
  bezel->radius = 16.f;
  bezel->raycastTarget = true;
  box->AddComponent<Blocker>();
  build::Label(top, "LeaderboardTitle", P(360.f, 82.f), "LEADERBOARD", 30.f, look::kBezelText, engine::Align::Center, 600.f);
  // The LCD the boards are drawn on.
  build::Shape(build::Child(top, "LeaderboardScreen", P(360.f, 646.f)), Kind::Rect, {640.f, 952.f}, look::kPanel);

  // ---- the name box
  GameObject* signIn = build::Child(top, "leaderboardSignIn", {0.f, 0.f});
  view->signIn = signIn;
  view->nameCaption =
      build::Label(signIn, "SignInCaption", P(360.f, 300.f), "CHOOSE A NAME", 30.f, look::kInk, engine::Align::Center, 560.f);
  view->nameHint = build::Label(signIn, "SignInHint", P(360.f, 350.f), "1 TO 16 LETTERS, ANY SCRIPT", 20.f, look::kInk,
                                engine::Align::Center, 560.f, false);
  GameObject* fieldObject = build::Child(signIn, "leaderboardName", P(360.f, 440.f));
  auto* field = fieldObject->AddComponent<engine::TextField>();
  field->size = {560.f, 84.f};
  field->style.ink = look::kInk;
  field->style.paper = look::kPanel;
  field->style.faint = engine::Color{0.f, 0.f, 0.f, 0.16f};
  field->style.focus = look::kButtonBig;
  field->style.fontPath = build::LabelFont(true);
  field->style.fontSize = 34.f;
  field->anyScript = true;
  // Keep this equal to the upper bound that the hint above shows to the player.
  field->characterLimit = 16;
  field->runByRun = true;  // a name of several scripts, each in its face
  // Ending an edit submits nothing by itself; the name is sent on by the OK key through
  // OnSignInOk.
  field->onEndEdit = [](const std::string&) {};
  view->nameField = field;
  view->signInStatus = build::Label(signIn, "SignInStatus", P(360.f, 530.f), "", 24.f, look::kInk, engine::Align::Center, 560.f);
  Key(signIn, "leaderboardOk", P(360.f, 640.f), {300.f, 86.f}, "OK", On(&LeaderboardView::OnSignInOk), 30.f);
  view->nameNote = build::Label(signIn, "SignInNote", P(360.f, 820.f), "", 22.f, look::kInk, engine::Align::Center, 560.f, false);

  // ---- the boards
  GameObject* boards = build::Child(top, "leaderboardBoards", {0.f, 0.f});
  view->boards = boards;
  const struct {
    const char* name;
    const char* caption;
    int board;
  } tabs[] = {{"leaderboardDay", "DAY", 0},
              {"leaderboardWeek", "WEEK", 1},
              {"leaderboardAll", "ALL TIME", 2},
              {"leaderboardChallenge", "CHALLENGE", LeaderboardView::kChallengeTab}};
  // Four keys 140 wide at a pitch of 146 leave gaps of 6. Their centres are 141, 287, 433 and 579,
  // so the row is centred on 360; a fifth tab would need new numbers.
  float x = 141.f;
  for (const auto& t : tabs) {
    // Copied so that the handler holds the number itself: `tabs` is a local array and is gone by
    // the time a key is pressed.
    const int board = t.board;
    GameObject* key = Key(boards, t.name, P(x, 230.f), {140.f, 64.f}, t.caption, [board] {
      if (LeaderboardView* v = LeaderboardView::instance()) v->OnTab(board);
    }, 20.f);
    // Added after the face and the caption, so it darkens both. The shades are stored in the order
    // of `tabs`, and the view tells them apart by that index.
    GameObject* shade = build::Child(key, "Shade", {0.f, 0.f});
    build::Shape(shade, Kind::RoundedRect, {140.f, 64.f}, engine::Color{0.f, 0.f, 0.f, 0.42f})->radius = 12.f;
    view->tabShades.push_back(shade);
    x += 146.f;
  }
  // The heads line up with the row cells below: a row is centred on 360, so a name at -210 starts
  // at 150 and a score at 290 ends at 650.
  build::Label(boards, "BoardRankHead", P(70.f, 296.f), "#", 20.f, look::kInk, engine::Align::Left, 0.f);
  build::Label(boards, "BoardNameHead", P(150.f, 296.f), "NAME", 20.f, look::kInk, engine::Align::Left, 0.f);
  build::Label(boards, "BoardScoreHead", P(650.f, 296.f), "SCORE", 20.f, look::kInk, engine::Align::Right, 0.f);
  for (int i = 0; i < LeaderboardView::kRows; ++i) {
    // Row 0 is centred at 342, row 1 at 404. The press area is 58 high in a pitch of 62, so
    // neighbouring rows never share a press.
    const float y = 342.f + 62.f * static_cast<float>(i);
    GameObject* row = build::Child(boards, "BoardRow" + std::to_string(i), P(360.f, y));
    // A press on the row watches its game.
    build::Shape(row, Kind::Rect, {580.f, 58.f}, engine::Color{0.f, 0.f, 0.f, 0.f})->raycastTarget = true;
    // `i` is captured by value and equals the row's place in `view->rows`, so the two must be kept
    // in the same order.
    row->AddComponent<engine::Button>()->onClick = [i] {
      if (LeaderboardView* v = LeaderboardView::instance()) v->OnRow(i);
    };
    LeaderboardView::Row r;
    r.rank = Digits(row, "Rank", {-230.f, 0.f}, 30.f, "88");
    r.name = build::Label(row, "Name", {-210.f, 0.f}, "---", 26.f, look::kInk, engine::Align::Left, 0.f);
    r.score = Digits(row, "Score", {290.f, 0.f}, 30.f, "88888888");
    // Half a pitch below the row's centre, midway to the next: row 0's rule is at 373.
    build::Shape(build::Child(row, "Rule", {0.f, -31.f}), Kind::Rect, {580.f, 2.f}, engine::Color{0.f, 0.f, 0.f, 0.12f});
    view->rows.push_back(r);
  }
  view->meLine = build::Label(boards, "BoardMe", P(360.f, 972.f), "", 26.f, look::kInk, engine::Align::Center, 580.f);
  view->boardStatus = build::Label(boards, "BoardStatus", P(360.f, 560.f), "", 28.f, look::kInk, engine::Align::Center, 580.f);
  // This key and the next stand on the same spot, so only one of them may be active at a time; the
  // panel starts with this one.
  view->renameKey = Key(boards, "leaderboardRename", P(360.f, 1054.f), {300.f, 64.f}, "CHANGE NAME", On(&LeaderboardView::ShowRename), 24.f);
  view->challengeKey = Key(boards, "leaderboardPlayChallenge", P(360.f, 1054.f), {300.f, 64.f}, "PLAY", On(&LeaderboardView::OnPlayChallenge), 24.f);
  view->challengeKey->SetActive(false);

  BuildWatchBox(top, holder);

  // A child of `top`, not of the name box or the boards, so it stays whichever of them is showing.
  GameObject* close = Key(top, "leaderboardClose", P(360.f, 1168.f), {300.f, 72.f}, "CLOSE", On(&LeaderboardView::Back), 28.f);
  // Relies on the name Key() gives its caption. This caption has no entry in the localization
  // table, and if the name no longer matches, the view's field is simply left unset.
  if (GameObject* caption = close->Find("leaderboardCloseCaption")) view->closeCaption = caption->GetComponent<engine::Text>();
  // The keyboard serves the panel while it is open (last child: its ring on top).
  panel->CreateChild("Keyboard")->AddComponent<engine::KeyboardNavigation>();
  // Hidden last, once everything is wired. The name box keeps its own active state, but nothing
  // shows until the panel itself is activated.
  boards->SetActive(false);
  panel->SetActive(false);
}
