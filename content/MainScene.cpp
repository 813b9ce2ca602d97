#include "content/MainScene.h"

#include "board/BoardManager.h"
#include "board/PieceHost.h"
#include "content/CellSprites.h"
#include "content/HouseAds.h"
#include "content/KeyboardControls.h"
#include "content/Localization.h"
#include "content/LeaderboardPanel.h"
#include "content/OptionsPanel.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "content/Sounds.h"
#include "content/TileTemplates.h"
#include "content/ViewTemplates.h"
#include "engine/Resources.h"
#include "engine/Engine.h"
#include "engine/Material.h"
#include "engine/EventSystem.h"
#include "engine/Selectable.h"
#include "engine/Scene.h"
#include "engine/Tween.h"
#include "session/TouchController.h"
#include "screen/CaptionInk.h"
#include "screen/GameWordLabel.h"
#include "screen/GUIManager.h"
#include "screen/LocalizationUILabel.h"
#include "screen/NumberScore.h"
#include "screen/PercentLabel.h"
#include "screen/LocalOnlyNotice.h"
#include "screen/GhostScore.h"
#include "screen/SaveNotice.h"
#include "screen/PressedFace.h"
#include "screen/ShareCard.h"
#include "engine/Camera.h"
#include "services/AdsManager.h"
#include "services/AudioManager.h"
#include "services/ConfigManager.h"
#include "services/Client.h"
#include "services/DataManager.h"
#include "services/LocalizationIndexes.h"
#include "session/GameManager.h"

using engine::GameObject;
using engine::Vec2;
using Kind = engine::ShapeRenderer::Kind;

namespace {

// Design-canvas positions: y measured from the top of the mockup, turned into y-up world units.
Vec2 At(float x, float yFromTop) { return {x, look::kDesignHeight - yFromTop}; }

void BuildControls(GameObject* canvas, GUIManager& gui);
void BuildDialogs(GameObject* canvas, GUIManager& gui);

// The well: cell (0, 0) is centred here.
const Vec2 kWellOrigin = At(92.f, 707.f);
const Vec2 kPreviewOrigin = At(421.f, 307.f);

std::unique_ptr<GameObject> CellTemplate(const char* name, engine::Color tint, float size) {
  auto o = std::make_unique<GameObject>(name);
  auto* sprite = o->AddComponent<engine::SpriteRenderer>();
  sprite->sprite = CellSprites::Current().blockCell;
  sprite->size = {size, size};
  sprite->color(tint);
  return o;
}

void BuildConsole(GameObject* console, const std::shared_ptr<engine::Material>& skin) {
  // The body wears the skin: its gradient reads the skin material's two colours at every draw.
  auto* body = build::Child(console, "Body", At(360.f, 640.f))->AddComponent<engine::MaterialGradient>();
  body->coverOutput = true;
  body->size = {720.f, 1280.f};
  body->color(look::kBodyTop);
  body->material = skin;
  build::Shape(build::Child(console, "Bezel", At(360.f, 420.f)), Kind::RoundedRect, {640.f, 700.f}, look::kBezel)
      ->radius = 6.f;
  build::Label(console, "Title", At(360.f, 92.f), "STACKWELL", 19.f, look::kBezelText, engine::Align::Center, 300.f);
  build::Shape(build::Child(console, "Panel", At(360.f, 430.f)), Kind::Rect, {600.f, 640.f}, look::kPanel);
  build::Shape(build::Child(console, "WellFrame", At(228.f, 422.f)), Kind::Outline, {312.f, 612.f}, look::kInk)
      ->thickness = 3.f;
}

// A row of segment cells, element 0 at the right; `rightEdge` is where the units cell ends.
NumberScore* Digits(GameObject* parent, const char* name, Vec2 rightEdge, int cells, float fontSize, float pitch,
                    bool extraScore = false) {
  GameObject* row = build::Child(parent, name, {0.f, 0.f});
  auto* display = row->AddComponent<NumberScore>();
  display->extraScore = extraScore;
  for (int i = 0; i < cells; ++i) {
    const Vec2 at{rightEdge.x - pitch * (static_cast<float>(i) + 0.5f), rightEdge.y};
    // The place's unlit segments, always there, under the cell: drawn first.
    engine::Text* back = build::Segment(row, std::string(name) + "Unlit" + std::to_string(i), at, "8", fontSize,
                                        NumberScore::HIDE_COLOR, engine::Align::Center);
    back->size = {pitch, fontSize};
    display->unlit.emplace_back(back);
    engine::Text* cell = build::Segment(row, std::string(name) + std::to_string(i), at, "8", fontSize,
                                        NumberScore::HIDE_COLOR, engine::Align::Center);
    cell->size = {pitch, fontSize};
    display->number.emplace_back(cell);
    if (extraScore && i >= 6) {
      cell->gameObject()->SetActive(false);
      back->gameObject()->SetActive(false);
    }
  }
  return display;
}

// The HUD's captions and indicators; the digit displays are added with them.
void BuildCanvas(GameObject* canvas, GUIManager& gui) {
  engine::Color ink = look::kInk;
  gui.scoreLabel = build::Label(canvas, "scoreLabel", At(526.f, 141.f), "HI-SCORE", 22.f, ink);
  // The game writes SCORE, HI-SCORE and GAME OVER; the player reads them in their language.
  auto* words = gui.scoreLabel->gameObject()->AddComponent<GameWordLabel>();
  words->words = {{"HI-SCORE", LocalizationIndexes::HI_SCORE_LABEL}, {"SCORE", LocalizationIndexes::SCORE_LABEL},
                  {"GAME OVER", LocalizationIndexes::GAME_OVER_LABEL}};
  words->maxWidth = 240.f;
  build::Label(canvas, "NextLabel", At(526.f, 246.f), "NEXT", 22.f, ink);
  build::Label(canvas, "SpeedLabel", At(526.f, 365.f), "SPEED", 22.f, ink);
  build::Label(canvas, "LevelLabel", At(646.f, 365.f), "LEVEL", 22.f, ink);
  engine::Text* timeLabel = build::Label(canvas, "TimeLabel", At(526.f, 455.f), "TIME", 18.f, ink);

  // A segment digit's ink is 0.63 of its size wide: these sizes leave a sixth of each cell
  // between neighbours, so a 1 never runs into the next digit at any screen size.
  gui.score = Digits(canvas, "score", At(646.f, 178.f), 8, 40.f, 30.f, true);
  gui.speed = Digits(canvas, "speed", At(478.f, 398.f), 2, 32.f, 24.f);
  gui.level = Digits(canvas, "level", At(598.f, 398.f), 2, 32.f, 24.f);
  gui.hour = Digits(canvas, "hour", At(458.f, 485.f), 2, 32.f, 24.f);
  gui.minute = Digits(canvas, "minute", At(536.f, 485.f), 2, 32.f, 24.f);
  gui.dot = build::Segment(canvas, "dot", At(473.f, 485.f), ":", 34.f, look::kInk, engine::Align::Center);

  // The day's challenge: the leader's ghost and the difference to it, where the clock stands.
  GameObject* racing = build::Child(canvas, "ghostRace", {0.f, 0.f});
  GameObject* ghost = build::Child(racing, "ghostScore", {0.f, 0.f});
  build::Label(ghost, "GhostLabel", At(526.f, 450.f), "GHOST", 18.f, ink);
  auto* race = racing->AddComponent<GhostScore>();
  race->ghost = ghost;
  race->score = build::Label(ghost, "GhostDigits", At(646.f, 478.f), "0", 26.f, ink, engine::Align::Right, 0.f);
  race->difference = build::Label(ghost, "GhostDifference", At(646.f, 510.f), "0", 26.f, ink, engine::Align::Right, 0.f);
  race->time = {timeLabel->gameObject(), gui.hour->gameObject(), gui.minute->gameObject(), gui.dot->gameObject()};
  ghost->SetActive(false);

  GameObject* levelUp = build::Child(canvas, "levelUpIndicator", {0.f, 0.f});
  gui.levelUpIndicator = levelUp;
  build::Label(levelUp, "LevelUpLabel", At(526.f, 553.f), "LEVEL UP", 22.f, ink);
  // DROP pressed in play with quick drop off: says so for a moment, once a run.
  gui.quickDropHint = build::Label(canvas, "quickDropHint", At(526.f, 660.f), "QUICK DROP OFF", 20.f, ink)->gameObject();
  gui.quickDropHint->SetActive(false);
  auto* percent = build::Child(levelUp, "textLevelUp", At(460.f, 582.f))->AddComponent<PercentLabel>();
  percent->fontPath = build::DigitFont();
  percent->suffixFontPath = build::LabelFont(true);
  percent->fontSize = 34.f;
  percent->size = {72.f, 34.f};
  percent->color(ink);
  percent->text("0%");
  gui.textLevelUp = percent;

  GameObject* pause = build::Child(canvas, "pauseIndicator", {0.f, 0.f});
  gui.pause = pause;
  build::Shape(build::Child(pause, "BarLeft", At(412.f, 660.f)), Kind::Rect, {6.f, 24.f}, ink);
  build::Shape(build::Child(pause, "BarRight", At(425.f, 660.f)), Kind::Rect, {6.f, 24.f}, ink);
  build::Label(pause, "PauseLabel", At(566.f, 661.f), "PAUSE", 18.f, ink);
  pause->SetActive(false);

  GameObject* sound = build::Child(canvas, "soundIndicator", {0.f, 0.f});
  gui.sound = sound;
  build::Label(sound, "SoundLabel", At(566.f, 701.f), "SOUND OFF", 18.f, ink);
  build::Shape(build::Child(sound, "Speaker", At(418.f, 701.f)), Kind::Rect, {10.f, 12.f}, ink);
  sound->SetActive(false);

  GameObject* store = build::Child(canvas, "storeIndicator", {0.f, 0.f});
  GameObject* notSaving = build::Child(store, "saveNotice", {0.f, 0.f});
  build::Label(notSaving, "SaveLabel", At(566.f, 737.f), "NOT SAVING", 18.f, ink);
  build::Shape(build::Child(notSaving, "Cross", At(418.f, 737.f)), Kind::Outline, {12.f, 12.f}, ink)->thickness = 2.f;
  notSaving->SetActive(false);
  gui.saveNotice = notSaving;
  store->AddComponent<SaveNotice>()->notice = notSaving;
  GameObject* localOnly = build::Child(store, "localOnlyNotice", {0.f, 0.f});
  build::Label(localOnly, "LocalOnlyLabel", At(566.f, 621.f), "LOCAL ONLY", 18.f, ink);
  build::Shape(build::Child(localOnly, "Dot", At(418.f, 621.f)), Kind::Outline, {12.f, 12.f}, ink)->thickness = 2.f;
  localOnly->SetActive(false);
  gui.localOnlyNotice = localOnly;
  store->AddComponent<LocalOnlyNotice>()->notice = localOnly;

  gui.mainView = build::Child(canvas, "mainView", {0.f, 0.f});

  // The touch area covers the well; it sits under the buttons in the hierarchy.
  GameObject* touch = build::Child(canvas, "TouchArea", At(228.f, 422.f));
  auto* area = build::Shape(touch, Kind::Rect, {312.f, 612.f}, engine::Color{0.f, 0.f, 0.f, 0.f});
  area->raycastTarget = true;
  touch->AddComponent<TouchController>();

  BuildControls(canvas, gui);
  BuildOptionsPanel(canvas, gui);  // opened and closed by the options button
  BuildLeaderboardPanel(canvas);   // over the options panel, from its about page
  BuildDialogs(canvas, gui);
  gui.root = canvas;
  gui.cameraTransform = canvas;
}

// The square a key smaller than a thumb answers presses in: 48 CSS pixels on a 16:9 phone of
// 360 CSS pixels that also shows a banner. The small keys stand 120 units apart, the bezel ends
// 54 units above their centres; the pad's keys stand 108 apart.
constexpr float kTouchTarget = 106.f;

// A round console button bound to the game's handlers; its name is what scripts press.
GameObject* RoundButton(GameObject* parent, const char* name, Vec2 at, float diameter, engine::Color face,
                        const char* caption, Vec2 captionAt) {
  GameObject* button = build::Child(parent, name, at);
  // The rim the face sinks into when pressed.
  build::Shape(button, Kind::Circle, {diameter + 8.f, diameter + 8.f}, engine::Color{0.f, 0.f, 0.f, 0.22f});
  GameObject* faceObject = build::Child(button, "Face", {0.f, 0.f});
  build::Shape(build::Child(faceObject, "Disc", {0.f, 0.f}), Kind::Circle, {diameter, diameter}, face)
      ->raycastTarget = true;
  if (face == look::kButtonBig)
    build::Shape(build::Child(faceObject, "Shine", {-diameter * 0.2f, diameter * 0.2f}), Kind::Circle,
                 {diameter * 0.38f, diameter * 0.38f}, engine::Color{1.f, 1.f, 1.f, 0.28f});
  // A key smaller than a thumb takes a thumb-sized press around it (the face stays the first child: it sinks).
  if (diameter < kTouchTarget)
    build::Shape(build::Child(button, "Hit", {0.f, 0.f}), Kind::Rect, {kTouchTarget, kTouchTarget},
                 engine::Color{0.f, 0.f, 0.f, 0.f})
        ->raycastTarget = true;
  button->AddComponent<engine::Button>();
  auto* feedback = button->AddComponent<PressedFace>();
  feedback->normalPosition = {0.f, 0.f, 0.f};
  feedback->pressPosition = {0.f, -3.f, 0.f};
  if (caption && *caption) {
    engine::Text* label = build::Label(parent, std::string(name) + "Caption", captionAt, caption, 18.f,
                                       look::kButtonLabel, engine::Align::Center, 160.f);
    auto* ink = label->gameObject()->AddComponent<CaptionInk>();
    ink->light = look::kButtonLabel;
    ink->dark = look::kInk;
    ink->designWidth = look::kDesignWidth;
    ink->designHeight = look::kDesignHeight;
  }
  return button;
}

// Buttons are found by name, wherever their cluster put them.
void BindButtons(GameObject* controls) {
  auto bind = [&](const char* name, void (GameManager::*down)(), void (GameManager::*up)(),
                  void (GameManager::*click)()) {
    GameObject* o = build::FindDeep(controls, name);
    if (!o) return;
    auto* b = o->GetComponent<engine::Button>();
    if (down) b->onDown = [down] { (GameManager::instance()->*down)(); };
    if (up) b->onUp = [up] { (GameManager::instance()->*up)(); };
    if (click) b->onClick = [click] { (GameManager::instance()->*click)(); };
  };
  bind("left", &GameManager::OnLeftButtonDown, &GameManager::OnLeftButtonUp, nullptr);
  bind("right", &GameManager::OnRightButtonDown, &GameManager::OnRightButtonUp, nullptr);
  bind("down", &GameManager::OnDownButtonDown, &GameManager::OnDownButtonUp, nullptr);
  bind("up", &GameManager::OnUpButtonDown, nullptr, nullptr);
  bind("rotate", nullptr, nullptr, &GameManager::OnRotateButtonClick);
  bind("reset", nullptr, nullptr, &GameManager::OnResetButtonClick);
  bind("sound", nullptr, nullptr, &GameManager::OnSoundButtonClick);
  bind("pause", nullptr, nullptr, &GameManager::OnPauseRestartButtonClick);
  bind("options", nullptr, nullptr, &GameManager::OnOptionsButtonClick);
  if (GameObject* share = build::FindDeep(controls, "share"))
    share->GetComponent<engine::Button>()->onClick = [] { GUIManager::instance()->OnShareButtonClick(); };
}

void BuildControls(GameObject* canvas, GUIManager& gui) {
  GameObject* controls = build::Child(canvas, "control", {0.f, 0.f});
  gui.control = controls;
  const struct {
    const char* name;
    const char* caption;
    float x;
  } small[] = {{"reset", "RESET", 120.f}, {"sound", "SOUND", 240.f}, {"pause", "START", 360.f},
               {"options", "OPTION", 480.f}, {"share", "SHARE", 600.f}};
  for (const auto& b : small) RoundButton(controls, b.name, At(b.x, 824.f), 48.f, look::kButtonSmall, b.caption, At(b.x, 864.f));

  GameObject* left = build::Child(controls, "leftControl", {0.f, 0.f});
  gui.leftControl = left;
  // Further apart than their squares of presses, so neighbours' squares never meet.
  RoundButton(left, "up", At(200.f, 968.f), 96.f, look::kButtonBig, "DROP", At(200.f, 904.f));
  RoundButton(left, "left", At(92.f, 1074.f), 96.f, look::kButtonBig, "LEFT", At(92.f, 1140.f));
  RoundButton(left, "right", At(308.f, 1074.f), 96.f, look::kButtonBig, "RIGHT", At(308.f, 1140.f));
  RoundButton(left, "down", At(200.f, 1180.f), 96.f, look::kButtonBig, "DOWN", At(200.f, 1242.f));
  GameObject* right = build::Child(controls, "rightControl", {0.f, 0.f});
  gui.rightControl = right;
  RoundButton(right, "rotate", At(540.f, 1074.f), 184.f, look::kButtonBig, "ROTATE", At(540.f, 1184.f));

  BindButtons(controls);
  controls->AddComponent<KeyboardControls>()->buttons = controls;
}

// Swallows pointer events so a dialog is modal.
class Blocker : public engine::Component, public engine::PointerHandler {};

GameObject* Dialog(GameObject* canvas, const char* name, float height, std::string_view message) {
  GameObject* dialog = build::Child(canvas, name, {0.f, 0.f});
  dialog->AddComponent<engine::PressGuard>();
  // Far past the design, as the panels' dims: the bars beside or below a fitted console are
  // dimmed and blocked too, whatever the screen's shape.
  constexpr float kDimReach = 8.f;
  auto* dim = build::Shape(build::Child(dialog, "Dim", At(360.f, 640.f)), Kind::Rect,
                           {720.f * kDimReach, 1280.f * kDimReach}, engine::Color{0.f, 0.f, 0.f, 0.55f});
  dim->raycastTarget = true;
  dim->gameObject()->AddComponent<Blocker>();
  GameObject* box = build::Child(dialog, "Box", At(360.f, 560.f));
  build::Shape(box, Kind::RoundedRect, {560.f, height}, look::kBezel)->radius = 14.f;
  build::Shape(build::Child(box, "Screen", {0.f, height * 0.5f - 90.f}), Kind::Rect, {520.f, 130.f}, look::kPanel);
  build::Label(box, "Message", {0.f, height * 0.5f - 90.f}, message, 26.f, look::kInk, engine::Align::Center, 500.f);
  dialog->SetActive(false);
  return box;
}

GameObject* DialogButton(GameObject* box, const char* name, float x, float y, std::string_view caption,
                         std::function<void()> onClick) {
  GameObject* b = build::Child(box, name, {x, y});
  auto* face = build::Shape(b, Kind::RoundedRect, {150.f, 64.f}, look::kButtonBig);
  face->radius = 12.f;
  face->raycastTarget = true;
  build::Label(b, std::string(name) + "Caption", {0.f, 0.f}, caption, 22.f, look::kInk, engine::Align::Center, 150.f);
  b->AddComponent<engine::Button>()->onClick = std::move(onClick);
  return b;
}

void BuildDialogs(GameObject* canvas, GUIManager& gui) {
  GameObject* exitBox = Dialog(canvas, "exitGame", 300.f, "EXIT GAME?");
  gui.exitGame = exitBox->parent();
  DialogButton(exitBox, "ExitYes", -95.f, -80.f, "YES", [] { GUIManager::instance()->OnYesExitGameButtonClick(); });
  DialogButton(exitBox, "ExitNo", 95.f, -80.f, "NO", [] { GUIManager::instance()->OnNoExitGameButtonClick(); });
  // A dialog has the keyboard: the console's keys stand aside; Tab and Space/Return answer it.
  exitBox->CreateChild("Keyboard")->AddComponent<engine::KeyboardNavigation>();

  GameObject* rateBox = Dialog(canvas, "ratePrompt", 340.f, "ENJOYING STACKWELL? RATE IT!");
  gui.ratePrompt = rateBox->parent();
  gui.rateContain = rateBox;
  DialogButton(rateBox, "RateYes", -170.f, -100.f, "YES", [] { GUIManager::instance()->OnYesButtonClick(); });
  DialogButton(rateBox, "RateNo", 0.f, -100.f, "NO", [] { GUIManager::instance()->OnNoButtonClick(); });
  DialogButton(rateBox, "RateNever", 170.f, -100.f, "NEVER", [] { GUIManager::instance()->OnNeverButtonClick(); });
  rateBox->CreateChild("Keyboard")->AddComponent<engine::KeyboardNavigation>();
  gui.rateReviewContain = build::Child(canvas, "rateReviewContain", At(360.f, 560.f));
}

// The capture camera's card: drawn over the game screen in a shared picture only.
void BuildShareCard(GameObject* canvas, GameManager& game) {
  GameObject* card = build::Child(canvas, "ShareCard", {0.f, 0.f});
  build::Shape(build::Child(card, "Band", At(360.f, 1230.f)), Kind::Rect, {720.f, 100.f}, look::kBezel);
  build::Label(card, "CardTitle", At(360.f, 1212.f), "STACKWELL", 30.f, look::kBezelText, engine::Align::Center, 600.f);
  engine::Text* score =
      build::Label(card, "CardScore", At(360.f, 1252.f), "HI-SCORE", 22.f, look::kButtonBig, engine::Align::Center, 600.f);
  card->AddComponent<ShareCard>()->scoreText = score;
  auto* capture = card->AddComponent<engine::Camera>();
  capture->subject = card;
  capture->clear = false;
  game.captureCamera = capture;
  card->SetActive(false);
}

void BuildBoard(GameObject* board, BoardManager& boardManager, GameManager& game) {
  // The board object rests at the origin (the shake moves it from there); one unit is four cells.
  auto container = [&](const char* name, Vec2 worldOrigin) {
    return build::Child(board, name, {worldOrigin.x / look::kBoardScale, worldOrigin.y / look::kBoardScale});
  };
  boardManager.grid = container("grid", kWellOrigin);
  boardManager.nextGrid = container("nextGrid", kPreviewOrigin);
  boardManager.mainViewGrid = container("mainViewGrid", kWellOrigin);
  game.baseGrid = container("baseGrid", kWellOrigin);
  game.baseGrid->AddComponent<PieceContainer>()->host = &game;  // the pieces made in it are this game's
  boardManager.gridLoading = container("gridLoading", kWellOrigin);

  GameObject* previewCells = container("tileNext", kPreviewOrigin);
  for (int i = 0; i < 4; ++i) {
    GameObject* cell = engine::Instantiate(boardManager.blockCellTemplate, previewCells);
    if (!cell) continue;
    cell->name("tileNext" + std::to_string(i));
    game.tileNext.emplace_back(cell);
  }
}

}  // namespace

void RegisterTemplates() {
  engine::Resources::Register("Prefabs/Board/BackdropCell",
                              [] { return CellTemplate("BackdropCell", look::kBackdropCell, 0.24f); });
  engine::Resources::Register("Prefabs/Board/BlockCell",
                              [] { return CellTemplate("BlockCell", engine::Color{1.f, 1.f, 1.f, 1.f}, 0.24f); });
  RegisterTileTemplates();
  RegisterViewTemplates();
  RegisterLocalizationTable();
}

void BuildMainScene(engine::Scene& scene, engine::Graphics* graphics, Sounds sounds) {
  CellSprites::Current() = CellSprites::Make(graphics);
  RegisterTemplates();
  // Text drawn run by run (players' names) takes the labels' face for each script.
  engine::Text::runFont = &LocalizationUILabel::RunFont;

  // Objects wake in the order they join the scene, as a loaded scene file would wake them:
  // the board and the screen first, then the controller that drives them.
  auto console = std::make_unique<GameObject>("Console");
  auto skin = std::make_shared<engine::Material>("Skin");
  BuildConsole(console.get(), skin);
  GameObject* consoleRoot = scene.Adopt(std::move(console), nullptr);

  auto controllers = std::make_unique<GameObject>("Controllers");
  auto* boardManager = controllers->CreateChild("BoardManager")->AddComponent<BoardManager>();
  boardManager->backdropCellTemplate = engine::Resources::Load("Prefabs/Board/BackdropCell");
  boardManager->blockCellTemplate = engine::Resources::Load("Prefabs/Board/BlockCell");
  auto* audio = controllers->CreateChild("AudioManager")->AddComponent<AudioManager>();
  if (sounds == Sounds::Now) LoadSounds(*audio);

  // Its start step requests the first ads before the screen's start sequence asks for the banner.
  controllers->CreateChild("AdsManager")->AddComponent<AdsManager>();
  // The HUD in design pixels. Its root shakes about its resting place at the origin; the holder
  // above it is what makes room for a banner.
  auto hud = std::make_unique<GameObject>("HUD");
  GameObject* canvas = hud->CreateChild("Canvas");
  auto* gui = controllers->CreateChild("GUIManager")->AddComponent<GUIManager>();
  // Stopping the board's fill effect stops the title animation that follows it, too.
  boardManager->alsoStop = [gui = engine::Ref<GUIManager>(gui)] {
    if (gui && gui->effectShowMainView) gui->StopCoroutine(gui->effectShowMainView);
  };
  BuildCanvas(canvas, *gui);
  // Localization: the labels' texts come from the table; DataManager loads it and picks the language.
  LocalizeLabels(canvas);
  controllers->CreateChild("ConfigManager")->AddComponent<ConfigManager>();
  controllers->CreateChild("DataManager")->AddComponent<DataManager>();
  // Asks the API server for the remote flag at start.
  controllers->CreateChild("Client")->AddComponent<Client>();

  // The board lives in scene units (a cell is a quarter unit); the world root maps them to design
  // pixels, so the board's shake path, given in scene units, moves it by about half a cell.
  auto world = std::make_unique<GameObject>("World");
  world->localScale({look::kBoardScale, look::kBoardScale, 1.f});
  GameObject* board = world->CreateChild("Board");
  auto* game = board->AddComponent<GameManager>();
  audio->storedSoundSwitch = [game = engine::Ref<GameManager>(game)](bool on) {
    if (game) game->IsSound(on);
  };
  game->SkinMaterial(skin);
  BuildBoard(board, *boardManager, *game);
  BuildShareCard(canvas, *game);
  game->gameCamera = controllers->CreateChild("GameCamera")->AddComponent<engine::Camera>();

  GameObject* hudRoot = scene.Adopt(std::move(hud), nullptr);
  scene.Adopt(std::move(controllers), nullptr);
  GameObject* worldRoot = scene.Adopt(std::move(world), nullptr);
  // Drawn between the console and the HUD.
  scene.MoveRoot(worldRoot, 1);
  // The house ads draw over everything; the console, the board and the HUD make room for the banner.
  BuildHouseAds(scene, {consoleRoot, worldRoot, hudRoot});
}
