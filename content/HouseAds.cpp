#include "content/HouseAds.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "content/CellSprites.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/EventSystem.h"
#include "engine/Redraw.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "screen/GUIManager.h"
#include "screen/ScreenFit.h"
#include "screen/LocalizationUILabel.h"
#include "services/HouseAdSdk.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using Kind = engine::ShapeRenderer::Kind;

namespace {
using L = LocalizationIndexes;

// The player's language for one of our texts, in capitals like every caption of the console;
// the English text when the table has none. Drawn run by run (a name, digits and signs stay in
// the label's own face) and smaller when it is wider than `width`.
void Show(engine::Text* t, std::string value, float baseSize, float width) {
  if (!t) return;
  // Capitals come first, since the font and the shrunk size are both worked out from the text as
  // it will be drawn.
  value = LocalizationUILabel::ToUpper(value);
  t->fontPerRun = true;
  t->fontSize = LocalizationUILabel::ShrinkSize(value, LocalizationUILabel::FontFor(value, t->fontPath), baseSize, width);
  t->text(value);
}

void Say(engine::Text* t, const char* id, const char* english, float baseSize, float width) {
  std::string value = LocalizationManager::instance().GetString(id);
  // A null `english` is allowed: a text the table lacks then shows as an empty string.
  Show(t, value.empty() && english ? english : value, baseSize, width);
}

// Design-canvas positions: y measured from the top, turned into y-up world units.
Vec2 At(float x, float yFromTop) { return {x, look::kDesignHeight - yFromTop}; }

// Our own ads: what the game can do that a player may not have found yet.
const HouseAds::Tip kTips[] = {
    {"QUICK DROP",
     {"TURN ON QUICK DROP IN", "OPTION, AND DROP SENDS", "THE PIECE STRAIGHT DOWN."},
     {"...###....", "....#.....", "..........", "....#.....", "..........", "###...####", "####.#####"},
     L::QUICK_DROP_LABEL, "TIP_QUICK_DROP_TEXT"},
    {"GESTURES",
     {"TURN ON GESTURES IN OPTION:", "TAP THE WELL TO ROTATE,", "DRAG SIDEWAYS TO MOVE."},
     {"..........", ".#......#.", "##..##..##", ".#.##...#.", "..........", "...###....", "....#....."},
     L::GESTURES_LABEL, "TIP_GESTURES_TEXT"},
    {"SKINS",
     {"ELEVEN CONSOLE COLOURS", "WAIT IN OPTION, AND YOU", "CAN MIX YOUR OWN TOO."},
     {".########.", ".#......#.", ".#.####.#.", ".#.####.#.", ".#......#.", ".#.#..#.#.", ".########."},
     L::SKIN_LABEL, "TIP_SKINS_TEXT"},
    {"START LEVEL",
     {"BEFORE A GAME, DROP AND", "DOWN SET THE START LEVEL:", "THE WELL STARTS PART FULL."},
     {"..........", "..........", "..........", "#.###.####", "##.####.##", "####.#####", "###.######"},
     L::START_LEVEL_LABEL, "TIP_START_LEVEL_TEXT"},
    {"SPEED",
     {"BEFORE A GAME, LEFT AND", "RIGHT SET THE SPEED,", "FROM 1 UP TO 20."},
     {"..........", "........##", "......####", "....######", "..########", "##########", ".........."},
     L::SPEED_OPTION_LABEL, "TIP_SPEED_TEXT"},
    {"AUTO LEVEL-UP",
     {"WITH AUTO LEVEL-UP ON,", "THE SPEED RISES AS YOU", "SCORE. THE % SAYS HOW NEAR."},
     {"....##....", "...####...", "..######..", "....##....", "....##....", "....##....", ".........."},
     L::AUTO_LEVEL_UP_LABEL, "TIP_AUTO_LEVEL_UP_TEXT"},
    {"RANKING",
     {"YOUR BEST EIGHT GAMES", "ARE KEPT UNDER OPTION,", "IN THE RANKING TAB."},
     {"..........", "....##....", "....##....", ".##.##....", ".##.##.##.", ".##.##.##.", "##########"},
     L::RANKING_LABEL, "TIP_RANKING_TEXT"},
    {"PLAY LATER",
     {"LEAVE IN THE MIDDLE OF A", "GAME: IT IS KEPT AND", "WAITS FOR YOUR RETURN."},
     {"..........", "..##..##..", "..##..##..", "..##..##..", "..##..##..", "..##..##..", ".........."},
     "TIP_PLAY_LATER_TITLE", "TIP_PLAY_LATER_TEXT"},
};

// Entry i names the table text for kStripLines[i]. Each array is wrapped by its own length, so
// both must keep the same order and count, or ids and English texts would pair up wrongly.
const char* const kStripLineIds[] = {"STRIP_CUSTOM_SKINS", "STRIP_QUICK_DROP", "STRIP_SPEED_20"};

const char* const kStripLines[] = {
    "STACKWELL \u00B7 TRY THE CUSTOM SKINS",
    "STACKWELL \u00B7 QUICK DROP IS IN OPTION",
    "STACKWELL \u00B7 CAN YOU REACH SPEED 20?",
};

// A C++ remainder takes the sign of the dividend, so the count is added and the remainder taken
// again: with count 3, -1 gives (-1 + 3) % 3 = 2 and 4 gives 1. `count` must not be zero.
int Wrap(int creative, int count) { return ((creative % count) + count) % count; }

// Swallows pointer events so the card is modal (and a dimmed banner takes no press).
class Blocker : public engine::Component, public engine::PointerHandler {};

// Distance between cell centres in the card's picture; the cells are drawn 4 smaller, which leaves
// the gap between them.
constexpr float kPicturePitch = 44.f;
constexpr float kPictureTop = 388.f;  // from the top of the design
constexpr float kStripCellShare = 0.2f;  // the icon's cell pitch against the strip's height
constexpr float kStripIconX = 60.f, kStripTextX = 376.f, kStripMarkX = 672.f;

engine::SpriteRenderer* Cell(GameObject* parent, std::string name, Vec2 at, float size) {
  auto* cell = build::Child(parent, std::move(name), at)->AddComponent<engine::SpriteRenderer>();
  // Taken at build time, so Current() must already hold its texture; one assigned later does not
  // reach these cells.
  cell->sprite = CellSprites::Current().blockCell;
  cell->size = {size, size};
  cell->color(look::kBackdropCell);
  return cell;
}

// A yellow console key with its shadow; the container takes the presses.
GameObject* Key(GameObject* parent, const char* name, Vec2 at, Vec2 size, const char* caption) {
  GameObject* key = build::Child(parent, name, at);
  // Made before the face so that it lies under it. Both have the same size, so the shadow shows
  // just where it sits 6 units lower.
  build::Shape(build::Child(key, "Shadow", {0.f, -6.f}), Kind::RoundedRect, size, engine::Color{0.f, 0.f, 0.f, 0.35f})
      ->radius = 14.f;
  auto* face = build::Shape(build::Child(key, "Face", {0.f, 0.f}), Kind::RoundedRect, size, look::kButtonBig);
  face->radius = 14.f;
  // The container has no shape of its own, so the face is what a pointer can hit.
  face->raycastTarget = true;
  build::Label(key, std::string(name) + "Caption", {0.f, 0.f}, caption, 30.f, look::kInk, engine::Align::Center,
               size.x);
  key->AddComponent<engine::Button>();
  return key;
}

void BuildCard(GameObject* root, HouseAds& ads) {
  GameObject* card = build::Child(root, "HouseAdCard", {0.f, 0.f});
  ads.card = card;
  GameObject* backdrop = build::Child(card, "HouseAdBackdrop", At(360.f, 640.f));
  auto* fill = build::Shape(backdrop, Kind::Rect, {look::kDesignWidth, look::kDesignHeight}, look::kBezel);
  // The fill is what a pointer hits and the Blocker beside it takes the event, so presses that
  // miss the close key stop here.
  fill->raycastTarget = true;
  backdrop->AddComponent<Blocker>();
  ads.cardBackdrop = fill;

  // The console's title row, with the ad's own mark.
  build::Label(card, "HouseAdTitle", At(360.f, 92.f), "STACKWELL", 19.f, look::kBezelText, engine::Align::Center,
               300.f);
  build::Shape(build::Child(card, "HouseAdMark", At(632.f, 92.f)), Kind::RoundedRect, {60.f, 32.f}, look::kButtonBig)
      ->radius = 8.f;
  build::Label(card, "HouseAdMarkCaption", At(632.f, 92.f), "AD", 18.f, look::kInk, engine::Align::Center, 60.f);

  // The LCD: the tip, its picture in cells, its lines.
  build::Shape(build::Child(card, "HouseAdPanel", At(360.f, 560.f)), Kind::Rect, {600.f, 740.f}, look::kPanel);
  build::Shape(build::Child(card, "HouseAdFrame", At(360.f, 560.f)), Kind::Outline, {568.f, 708.f}, look::kInk)
      ->thickness = 3.f;
  ads.kicker = build::Label(card, "HouseAdKicker", At(360.f, 252.f), "GAME TIP", 22.f, look::kInk,
                            engine::Align::Center, 500.f, false);
  ads.headline = build::Label(card, "HouseAdHeadline", At(360.f, 314.f), "", 50.f, look::kInk, engine::Align::Center,
                              560.f);
  // Held at the origin so that At gives the cells' positions directly. Cells are appended row by
  // row, the order ShowCard relies on when it turns an index back into row and column.
  GameObject* picture = build::Child(card, "HouseAdPicture", {0.f, 0.f});
  for (int row = 0; row < HouseAds::kPictureRows; ++row)
    for (int column = 0; column < HouseAds::kPictureColumns; ++column) {
      // The 4.5 centres ten columns on x = 360: column 0 lands at 360 - 4.5 * 44 = 162 and column
      // 9 at 558. Row 6 lands at 388 + 6 * 44 = 652, above the rule at 716.
      Vec2 at = At(360.f + (static_cast<float>(column) - 4.5f) * kPicturePitch,
                   kPictureTop + static_cast<float>(row) * kPicturePitch);
      ads.picture.emplace_back(Cell(picture, "HouseAdCell", at, kPicturePitch - 4.f));
    }
  build::Shape(build::Child(card, "HouseAdRule", At(360.f, 716.f)), Kind::Rect, {500.f, 3.f}, look::kInk);
  for (int i = 0; i < 3; ++i)
    ads.lines[static_cast<size_t>(i)] =
        build::Label(card, "HouseAdLine" + std::to_string(i), At(360.f, 772.f + 48.f * static_cast<float>(i)), "", 26.f,
                     look::kInk, engine::Align::Center, 560.f);

  // The way out, there after a second.
  GameObject* close = Key(card, "HouseAdClose", At(360.f, 1070.f), {300.f, 88.f}, "CLOSE");
  // Looks the service up at press time, so the key holds no pointer that could go stale. It hides
  // nothing itself: Update takes the card down once card() returns null.
  close->GetComponent<engine::Button>()->onClick = [] {
    if (HouseAdSdk* house = HouseAdSdk::InUse()) house->CloseCard();
  };
  close->SetActive(false);
  ads.closeButton = close;
  // Key names its caption after the key plus "Caption", so this lookup has to change along with
  // either name.
  ads.closeCaption = build::FindDeep(close, "HouseAdCloseCaption")->GetComponent<engine::Text>();
  ads.footer = build::Label(card, "HouseAdFooter", At(360.f, 1192.f), "AN AD FOR THIS VERY GAME", 18.f,
                            look::kBezelText, engine::Align::Center, 600.f, false);

  // The card has the keyboard while it is up: the console's keys stand aside, Space or Return
  // presses the close key. Last, so its focus ring lies over the card.
  card->CreateChild("HouseAdKeyboard")->AddComponent<engine::KeyboardNavigation>();
  card->SetActive(false);
}

void BuildStrip(GameObject* root, HouseAds& ads) {
  // Laid out for its height when it goes up (PlaceStrip).
  GameObject* strip = build::Child(root, "HouseAdStrip", {0.f, 0.f});
  ads.strip = strip;
  ads.stripBackground = build::Shape(build::Child(strip, "HouseAdStripPanel", {360.f, 0.f}), Kind::Rect,
                                     {look::kDesignWidth, 100.f}, look::kPanel);
  ads.stripRule = build::Shape(build::Child(strip, "HouseAdStripRule", {360.f, 0.f}), Kind::Rect,
                               {look::kDesignWidth, 4.f}, look::kInk);
  for (int i = 0; i < 4; ++i) {
    engine::SpriteRenderer* cell = Cell(strip, "HouseAdStripCell", {0.f, 0.f}, 20.f);
    cell->color(engine::Color{1.f, 1.f, 1.f, 1.f});
    ads.stripIcon.emplace_back(cell);
  }
  ads.stripText = build::Label(strip, "HouseAdStripText", {kStripTextX, 0.f}, "", 22.f, look::kInk,
                               engine::Align::Center, 520.f);
  // The ad's own mark, drawn the LCD way.
  ads.stripMark = build::Shape(build::Child(strip, "HouseAdStripMark", {kStripMarkX, 0.f}), Kind::Outline,
                               {48.f, 28.f}, look::kInk);
  ads.stripMarkText = build::Label(strip, "HouseAdStripMarkCaption", {kStripMarkX, 0.f}, "AD", 16.f, look::kInk,
                                   engine::Align::Center, 48.f);
  // A dialog's dim, over the banner too: the dialogs lie under the ads' layer.
  ads.stripShade = build::Shape(build::Child(strip, "HouseAdStripShade", {360.f, 0.f}), Kind::Rect,
                                {look::kDesignWidth, 100.f}, engine::Color{0.f, 0.f, 0.f, 0.55f});
  ads.stripShade->raycastTarget = true;
  ads.stripShade->gameObject()->AddComponent<Blocker>();
  ads.stripShade->gameObject()->SetActive(false);
  strip->SetActive(false);
}

// The ads' root is not part of the moved content, so its layout is worked out against the whole
// output, not against the reduced room the game gets.
engine::View2D FittedView(int width, int height) {
  engine::View2D view{look::kDesignWidth, look::kDesignHeight};
  view.Fit(width, height);
  return view;
}

// Scales about the world origin, then shifts; z is kept. With scale 0.9 and offset (36, 128), the
// point (100, 200) goes to (126, 308).
Vec3 Through(const HouseAds::Room& room, Vec3 p) {
  return {p.x * room.scale + room.offset.x, p.y * room.scale + room.offset.y, p.z};
}

}  // namespace

int HouseAds::TipCount() { return static_cast<int>(std::size(kTips)); }

// Wrap makes any number valid: with eight tips, creative 9 gives entry 1 and -1 gives entry 7.
const HouseAds::Tip& HouseAds::TipFor(int creative) { return kTips[Wrap(creative, TipCount())]; }

const char* HouseAds::StripLineIdFor(int creative) {
  return kStripLineIds[Wrap(creative, static_cast<int>(std::size(kStripLineIds)))];
}

const char* HouseAds::StripLineFor(int creative) {
  return kStripLines[Wrap(creative, static_cast<int>(std::size(kStripLines)))];
}

// Works from its arguments alone, through the same ScreenFit call that Update makes, so it needs
// neither a scene nor a running ad.
HouseAds::Room HouseAds::RoomFor(int stripPixels, int screenWidth, int screenHeight) {
  const ScreenFit fit = ScreenFit::For(screenWidth, screenHeight, stripPixels);
  return Room{fit.scale, fit.offset};
}

void HouseAds::Update() {
  HouseAdSdk* house = HouseAdSdk::InUse();
  const HouseAdSdk::Card* shownCard = house ? house->card() : nullptr;
  const HouseAdSdk::Strip* shownStrip = house ? house->strip() : nullptr;
  const int width = engine::Screen::width(), height = engine::Screen::height();
  const bool resized = width != screenWidth_ || height != screenHeight_;
  screenWidth_ = width;
  screenHeight_ = height;

  if (shownCard && (!cardUp_ || shownCard->creative != cardCreative_ || resized)) {
    ShowCard(shownCard->creative);
  } else if (!shownCard && cardUp_) {
    cardUp_ = false;
    if (card) card->SetActive(false);
  }
  const bool closable = shownCard && house->CanClose();
  if (closable != closeShown_ && closeButton) {
    closeShown_ = closable;
    closeButton->SetActive(closable);
    // Return or Space closes it from the keyboard; the ring shows once the keyboard is used.
    if (closable) engine::Selectable::SetFocus(closeButton.get(), false);
  }

  const int stripPixels = shownStrip ? shownStrip->heightPixels : 0;
  if (shownStrip && (!stripUp_ || shownStrip->creative != stripCreative_)) {
    stripCreative_ = shownStrip->creative;
    Say(stripText.get(), StripLineIdFor(stripCreative_), StripLineFor(stripCreative_), stripFontSize_, stripTextWidth_);
  }
  if (shownStrip && (!stripUp_ || stripPixels != stripPixels_ || resized)) PlaceStrip(stripPixels);
  if (static_cast<bool>(shownStrip) != stripUp_) {
    stripUp_ = static_cast<bool>(shownStrip);
    if (strip) strip->SetActive(stripUp_);
  }
  stripPixels_ = stripPixels;

  // The banner's room is kept from the start while ads are in use, so nothing moves when it comes.
  GUIManager* gui = GUIManager::IsInstanceValid() ? GUIManager::instance() : nullptr;
  const int room = std::max(stripPixels, gui ? gui->BannerRoomPixels() : 0);
  const ScreenFit fit = ScreenFit::For(width, height, room);
  if (!(fit == fitted_)) {
    fitted_ = fit;
    ApplyRoom(Room{fit.scale, fit.offset});
    if (gui) gui->FitControls(fit);
  }
  if (stripShade && gui) {
    const bool dim = gui->DialogUp();
    if (dim != stripShade->gameObject()->activeSelf()) {
      stripShade->gameObject()->SetActive(dim);
      engine::Redraw::Mark();
    }
  }
  if (cardUp_ || stripUp_) KeepOnTop();
}

void HouseAds::ShowCard(int creative) {
  cardUp_ = true;
  cardCreative_ = creative;
  const Tip& tip = TipFor(creative);
  Say(kicker.get(), "TIP_KICKER", "GAME TIP", 22.f, 500.f);
  Say(footer.get(), "TIP_FOOTER", "AN AD FOR THIS VERY GAME", 18.f, 600.f);
  Say(closeCaption.get(), L::CLOSE_LABEL, "CLOSE", 30.f, 280.f);
  Say(headline.get(), tip.headlineId, tip.headline, 50.f, 560.f);
  // The table's text holds its line breaks; a text with fewer lines leaves the last ones empty.
  const std::string text = LocalizationManager::instance().GetString(tip.linesId);
  // `rest` and `line` are views into `text`, which must therefore outlive the loop; Show is handed
  // a string of its own.
  std::string_view rest = text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line;
    if (!text.empty()) {
      // The last label is not cut, so it takes all that remains, further breaks included. The text
      // "A\nB" gives "A", then "B", then an empty line.
      const size_t cut = i + 1 < lines.size() ? rest.find('\n') : std::string_view::npos;
      line = rest.substr(0, cut);
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    // The choice goes by the whole text, so a card shows either the table's lines or the three
    // English ones, not a mix.
    Show(lines[i].get(), text.empty() ? std::string(tip.lines[i] ? tip.lines[i] : "") : std::string(line), 26.f, 560.f);
  }
  for (size_t i = 0; i < picture.size(); ++i) {
    // Undoes the row-by-row order of BuildCard: with ten columns, cell 23 is row 2, column 3. A
    // missing row counts as unlit, but a row that is present must hold kPictureColumns characters,
    // since the column is not checked.
    const size_t row = i / kPictureColumns, column = i % kPictureColumns;
    const bool lit = row < tip.picture.size() && tip.picture[row] && tip.picture[row][column] == '#';
    if (picture[i]) picture[i]->color(lit ? engine::Color{1.f, 1.f, 1.f, 1.f} : look::kBackdropCell);
  }
  // Over the whole output, bars included: an interstitial hides the game entirely.
  if (cardBackdrop) {
    const engine::View2D view = FittedView(screenWidth_, screenHeight_);
    Vec2 centre = view.ToWorld(static_cast<float>(screenWidth_) * 0.5f, static_cast<float>(screenHeight_) * 0.5f);
    cardBackdrop->gameObject()->localPosition({centre.x, centre.y, 0.f});
    // Dividing by the view's scale turns pixels into design units: 1080 pixels at scale 1.5 are
    // 720 units.
    cardBackdrop->size = {static_cast<float>(screenWidth_) / view.scale, static_cast<float>(screenHeight_) / view.scale};
    engine::Redraw::Mark();
  }
  if (card) card->SetActive(true);
}

void HouseAds::PlaceStrip(int heightPixels) {
  if (!strip) return;
  const engine::View2D view = FittedView(screenWidth_, screenHeight_);
  const float h = static_cast<float>(heightPixels) / view.scale;
  const float w = static_cast<float>(screenWidth_) / view.scale;
  const float centreY = view.ToWorld(0.f, static_cast<float>(screenHeight_) - static_cast<float>(heightPixels) * 0.5f).y;
  strip->localPosition({0.f, centreY, 0.f});
  if (stripBackground) stripBackground->size = {w, h};
  if (stripShade) stripShade->size = {w, h};
  if (stripRule) stripRule->gameObject()->localPosition({360.f, h * 0.5f - 2.f, 0.f});
  if (stripRule) stripRule->size = {w, 4.f};
  // A T piece in cells, left of the line.
  const float pitch = h * kStripCellShare;
  // Sideways the strip is far wider than the design: its parts spread to the screen's edges
  // and grow with its height.
  const bool sideways = ScreenFit::Short(screenWidth_, screenHeight_, engine::Screen::pixelRatio());
  const float markWidth = h * 0.42f;
  const float iconX = sideways ? view.ToWorld(0.f, 0.f).x + h * 0.6f : kStripIconX;
  const float markX = sideways ? view.ToWorld(static_cast<float>(screenWidth_), 0.f).x - h * 0.6f : kStripMarkX;
  const Vec2 cells[] = {{-1.f, 0.5f}, {0.f, 0.5f}, {1.f, 0.5f}, {0.f, -0.5f}};
  for (size_t i = 0; i < stripIcon.size() && i < std::size(cells); ++i) {
    if (!stripIcon[i]) continue;
    stripIcon[i]->gameObject()->localPosition({iconX + cells[i].x * pitch, cells[i].y * pitch, 0.f});
    stripIcon[i]->size = {pitch * 0.92f, pitch * 0.92f};
  }
  stripFontSize_ = sideways ? h * 0.22f : std::min(22.f, h * 0.22f);
  // The line keeps a margin from the icon and from the mark at every size: it is centred in the
  // room between them and smaller when it is wider than that room.
  const float iconRight = iconX + 1.5f * pitch + pitch * 0.04f;
  const float markLeft = markX - markWidth * 0.5f;
  const float margin = std::max(12.f, h * 0.15f);
  stripTextWidth_ = std::max(100.f, markLeft - iconRight - 2.f * margin);
  if (stripText) stripText->gameObject()->localPosition({(iconRight + markLeft) * 0.5f, 0.f, 0.f});
  Say(stripText.get(), StripLineIdFor(stripCreative_), StripLineFor(stripCreative_), stripFontSize_, stripTextWidth_);
  if (stripMark) {
    stripMark->gameObject()->localPosition({markX, 0.f, 0.f});
    stripMark->size = {markWidth, h * 0.25f};
    stripMark->thickness = std::max(1.5f, h * 0.02f);
  }
  if (stripMarkText) {
    stripMarkText->gameObject()->localPosition({markX, 0.f, 0.f});
    stripMarkText->fontSize = sideways ? h * 0.14f : std::min(16.f, h * 0.14f);
  }
  engine::Redraw::Mark();
}

// Starts from the recorded rest values, not the current ones, so repeated calls do not add up:
// scale 0.9 followed by scale 1 without offset restores the rest state. A position or scale set on
// these objects elsewhere is overwritten by the next call.
void HouseAds::ApplyRoom(const Room& room) {
  applied_ = room;
  for (Moved& m : content) {
    GameObject* o = m.root.get();
    if (!o) continue;
    o->localPosition(Through(room, m.restPosition));
    o->localScale(m.restScale * room.scale);
  }
  // The shaken objects (the HUD's root, the board) sit below these holders at their own origins,
  // so their shake paths need no change.
}

void HouseAds::KeepOnTop() {
  engine::Scene* scene = engine::Scene::Active();
  GameObject* self = gameObject();
  // Reordering applies to scene roots, so an ads object under a parent is left alone. The count
  // test keeps the last-root lookup below from running on an empty scene.
  if (!scene || !self || self->parent() || scene->rootCount() == 0) return;
  // Roots made after the scene was built (views, runners) would otherwise draw over it.
  if (scene->GetRoot(scene->rootCount() - 1) != self) scene->MoveRoot(self, scene->rootCount());
}

// Returns a plain pointer: the scene owns the root and, with it, the component. Call it while the
// content stands at rest, for the position and scale read here are what ApplyRoom later works
// from. Null entries are skipped.
HouseAds* BuildHouseAds(engine::Scene& scene, std::initializer_list<GameObject*> content) {
  auto root = std::make_unique<GameObject>("HouseAds");
  auto* ads = root->AddComponent<HouseAds>();
  for (GameObject* o : content)
    if (o) ads->content.push_back(HouseAds::Moved{engine::Ref<GameObject>(o), o->localPosition(), o->localScale()});
  // The strip comes first so that the card, a later sibling, covers it when both are up.
  BuildStrip(root.get(), *ads);
  BuildCard(root.get(), *ads);
  GameObject* placed = scene.Adopt(std::move(root), nullptr);
  scene.MoveRoot(placed, scene.rootCount());
  return ads;
}
