/*
 * Connects the game's translated texts to the scene in two steps. First the table file is read
 * whole and registered as a text resource, unparsed, for the game's data loading to pick up.
 * Later, once the labels exist, a walk over the object tree compares each object with a fixed list
 * of names and gives the matching ones a component that carries a text id and a width limit. The
 * walk sees only objects present when it runs, so a label built afterwards needs another call.
 * Repeating the call is harmless, because objects that already have the component are passed over.
 */
#include "content/Localization.h"

#include <array>
#include <cstddef>
#include <string>

#include "engine/AssetFolder.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RegularFile.h"
#include "engine/Resources.h"
#include "screen/LocalizationUILabel.h"
#include "services/ConfigManager.h"
#include "services/LocalizationIndexes.h"

// Also the default argument of RegisterLocalizationTable, so it is evaluated anew at each call
// that names no folder.
std::string AssetFolder() { return engine::FindAssetFolder(); }

// Far above the table's size; a file beyond it is not a table.
constexpr std::size_t kMaxTableBytes = 16u << 20;

// Adds the separator itself, so the folder is given without a trailing slash: "data" becomes
// "data/LocalizationTable.tsv".
std::string LocalizationTableFile(const std::string& assetFolder) { return assetFolder + "/LocalizationTable.tsv"; }

// On failure nothing is registered and the caller may carry on; RegisterTemplates, for one,
// ignores the result. True means only that the file was read, since its contents are not looked at
// here.
bool RegisterLocalizationTable(const std::string& assetFolder) {
  const std::string path = LocalizationTableFile(assetFolder);
  std::string text, why;
  if (engine::ReadRegularFile(path, kMaxTableBytes, text, why) != engine::FileRead::Read) {
    // `why` is set into the middle of a sentence, after "it", so it has to read as a predicate.
    engine::Log::Error("Localization: cannot read " + path + " (it " + why + "); every text is empty");
    return false;
  }
  // Uses ConfigManager's own constant as the key, so the name is spelled in one place only.
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, text);
  return true;
}

namespace {
using L = LocalizationIndexes;

// Widths leave each text clear of its neighbours: the HUD captions share the LCD's right column,
// the small keys stand 120 units apart, the left and right captions end where the down key starts.
constexpr std::array kLabels{
    // The LCD panel.
    LocalizedLabel{"NextLabel", L::NEXT_LABEL, 240.f},
    LocalizedLabel{"SpeedLabel", L::SPEED_LABEL, 112.f},
    LocalizedLabel{"LevelLabel", L::LEVEL_LABEL, 128.f},
    LocalizedLabel{"TimeLabel", L::TIME_LABEL, 240.f},
    LocalizedLabel{"LevelUpLabel", L::LEVEL_UP_LABEL, 240.f},
    LocalizedLabel{"PauseLabel", L::PAUSE_LABEL, 200.f},
    LocalizedLabel{"SoundLabel", L::SOUND_OFF_LABEL, 200.f},
    LocalizedLabel{"SaveLabel", L::NOT_SAVING_LABEL, 200.f},
    LocalizedLabel{"LocalOnlyLabel", L::LOCAL_ONLY_LABEL, 200.f},
    // The console's keys.
    LocalizedLabel{"resetCaption", L::RESET_LABEL, 112.f},
    LocalizedLabel{"soundCaption", L::SOUND_LABEL, 112.f},
    LocalizedLabel{"pauseCaption", L::START_LABEL, 112.f},
    LocalizedLabel{"optionsCaption", L::OPTION_LABEL, 112.f},
    LocalizedLabel{"shareCaption", L::SHARE, 112.f},
    LocalizedLabel{"upCaption", L::DROP_LABEL, 176.f},
    LocalizedLabel{"leftCaption", L::LEFT_LABEL, 88.f},
    LocalizedLabel{"rightCaption", L::RIGHT_LABEL, 88.f},
    LocalizedLabel{"downCaption", L::DOWN_LABEL, 176.f},
    LocalizedLabel{"rotateCaption", L::ROTATE_LABEL, 200.f},
    LocalizedLabel{"quickDropHint", L::QUICK_DROP_OFF_LABEL, 240.f},
    // The exit dialog and the rate prompt.
    LocalizedLabel{"exitGame/Box/Message", L::EXIT_GAME_LABEL, 500.f},
    LocalizedLabel{"ExitYesCaption", L::YES_LABEL, 136.f},
    LocalizedLabel{"ExitNoCaption", L::NO_LABEL, 136.f},
    LocalizedLabel{"ratePrompt/Box/Message", L::RATE_CONTENT_LABEL, 500.f},
    LocalizedLabel{"RateYesCaption", L::YES_LABEL, 136.f},
    LocalizedLabel{"RateNoCaption", L::NO_LABEL, 136.f},
    LocalizedLabel{"RateNeverCaption", L::NEVER_LABEL, 136.f},
    // The options panel.
    LocalizedLabel{"OptionsTitle", L::OPTIONS_TITLE, 400.f},
    LocalizedLabel{"optionToggleCaption", L::SETTINGS_LABEL, 188.f},
    LocalizedLabel{"scoreToggleCaption", L::RANKING_LABEL, 188.f},
    LocalizedLabel{"aboutToggleCaption", L::ABOUT_LABEL, 188.f},
    LocalizedLabel{"soundToggleCaption", L::SOUND_LABEL, 416.f},
    LocalizedLabel{"vibrationToggleCaption", L::VIBRATION_LABEL, 416.f},
    LocalizedLabel{"quickdownToggleCaption", L::QUICK_DROP_LABEL, 416.f},
    LocalizedLabel{"gestureToggleCaption", L::GESTURES_LABEL, 416.f},
    LocalizedLabel{"autoLevelUpToggleCaption", L::AUTO_LEVEL_UP_LABEL, 416.f},
    LocalizedLabel{"LevelCaption", L::START_LEVEL_LABEL, 500.f},
    LocalizedLabel{"SpeedCaption", L::SPEED_OPTION_LABEL, 500.f},
    LocalizedLabel{"SkinCaption", L::SKIN_LABEL, 580.f},
    LocalizedLabel{"customColorButtonCaption", L::CUSTOM_COLOURS_LABEL, 380.f},
    LocalizedLabel{"NameHead", L::NAME_LABEL, 280.f},
    LocalizedLabel{"ScoreHead", L::SCORE_LABEL, 220.f},
    LocalizedLabel{"AboutLine", L::ABOUT_TAGLINE_LABEL, 600.f},
    LocalizedLabel{"AboutVersion", L::VERSION_LABEL, 600.f},
    LocalizedLabel{"leaderboardButtonCaption", L::LEADERBOARD_LABEL, 440.f},
    LocalizedLabel{"feedbackButtonCaption", L::FEEDBACK_LABEL, 440.f},
    LocalizedLabel{"tellFriendButtonCaption", L::TELL_FRIEND_LABEL, 440.f},
    LocalizedLabel{"rateUsButtonCaption", L::RATE_US_LABEL, 440.f},
    LocalizedLabel{"moreAppButtonCaption", L::MORE_GAMES_LABEL, 440.f},
    LocalizedLabel{"OtherGamesCaption", L::MORE_FROM_MAKER_LABEL, 600.f},
    LocalizedLabel{"okButtonCaption", L::OK_LABEL, 280.f},
    // The custom-colour editor, its picker and the rating prompt.
    LocalizedLabel{"CustomTitle", L::CUSTOM_COLOURS_LABEL, 560.f},
    LocalizedLabel{"topImageColorCaption", L::TOP_COLOUR_LABEL, 170.f},
    LocalizedLabel{"bottomImageColorCaption", L::BOTTOM_COLOUR_LABEL, 170.f},
    LocalizedLabel{"editTopColorButtonCaption", L::EDIT_LABEL, 140.f},
    LocalizedLabel{"editBottomColorButtonCaption", L::EDIT_LABEL, 140.f},
    LocalizedLabel{"CustomHint", L::CUSTOM_HINT_LABEL, 560.f},
    LocalizedLabel{"closeCustomColorButtonCaption", L::CLOSE_LABEL, 204.f},
    LocalizedLabel{"okCustomColorButtonCaption", L::OK_LABEL, 204.f},
    LocalizedLabel{"PickerTitle", L::PICK_COLOUR_LABEL, 560.f},
    LocalizedLabel{"OldCaption", L::OLD_COLOUR_LABEL, 84.f},
    LocalizedLabel{"NewCaption", L::NEW_COLOUR_LABEL, 84.f},
    LocalizedLabel{"okChooseColorButtonCaption", L::OK_LABEL, 224.f},
    LocalizedLabel{"RatingTitle", L::RATING_TITLE_LABEL, 520.f},
    LocalizedLabel{"RatingLine", L::RATING_UNLOCK_LINE1, 520.f},
    LocalizedLabel{"RatingLine2", L::RATING_UNLOCK_LINE2, 520.f},
    LocalizedLabel{"rateCancelButtonCaption", L::LATER_LABEL, 204.f},
    LocalizedLabel{"rateUnlockButtonCaption", L::RATE_LABEL, 204.f},
    // The leaderboard panel (its name box's captions and statuses change as it goes: the view
    // writes those).
    LocalizedLabel{"LeaderboardTitle", L::LEADERBOARD_LABEL, 600.f},
    LocalizedLabel{"leaderboardDayCaption", L::LB_DAY, 128.f},
    LocalizedLabel{"leaderboardWeekCaption", L::LB_WEEK, 128.f},
    LocalizedLabel{"leaderboardAllCaption", L::LB_ALL_TIME, 128.f},
    LocalizedLabel{"leaderboardChallengeCaption", L::LB_CHALLENGE, 128.f},
    LocalizedLabel{"BoardNameHead", L::NAME_LABEL, 300.f},
    LocalizedLabel{"BoardScoreHead", L::SCORE_LABEL, 200.f},
    LocalizedLabel{"leaderboardRenameCaption", L::LB_CHANGE_NAME, 288.f},
    LocalizedLabel{"leaderboardPlayChallengeCaption", L::LB_PLAY, 288.f},
    LocalizedLabel{"leaderboardOkCaption", L::OK_LABEL, 288.f},
};

// True when `o` is named by the last part of `path` and its parents by the parts before it.
bool Matches(const engine::GameObject* o, std::string_view path) {
  // Compares from the last part upwards, one parent per part. For "exitGame/Box/Message" the
  // object must be called "Message", its parent "Box" and its grandparent "exitGame". This is how
  // the two dialogs' messages, which share the name "Message", get different texts.
  while (o) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Whole names are compared, case included, so "NameHead" does not match an object called
    // "Name".
    if (o->name() != name) return false;
    // The first part of the path has matched, and whatever lies above it is not checked. A path
    // without a slash therefore matches at any depth of the tree.
    if (slash == std::string_view::npos) return true;
    // Drops the part just matched together with its slash: "exitGame/Box/Message" becomes
    // "exitGame/Box", to be held against the parent.
    path = path.substr(0, slash);
    o = o->parent();
  }
  // The tree ran out of parents before the path ran out of parts, as when "Box/Message" is tried
  // on a root object called "Message". A null object ends here as well.
  return false;
}

// Handles the object itself, then its children, and returns the number of labels attached in the
// whole subtree. It recurses once per level of the tree.
int Attach(engine::GameObject* o) {
  int attached = 0;
  // The first matching entry wins, so order counts when two entries fit one object. A bare
  // "Message" placed ahead of the dialogs' entries would take both of their messages; a more
  // specific path has to come before a general one.
  for (const LocalizedLabel& entry : kLabels)
    if (Matches(o, entry.path) && !o->GetComponent<LocalizationUILabel>()) {
      // The id is copied into a string because the table holds only views. The object must not
      // have the component yet, which is why a second pass over the same tree attaches nothing and
      // counts nothing for it.
      auto* label = o->AddComponent<LocalizationUILabel>(std::string(entry.id), true);
      // Set per entry, not per text: the same id can appear with different widths, as OK_LABEL
      // does with 280, 204, 224 and 288.
      label->maxWidth = entry.maxWidth;
      // The version line: the word from the table, then the game's own version.
      if (entry.id == L::VERSION_LABEL) label->suffix = " " + engine::Device::AppVersion();
      ++attached;
      // One label per object; without this, a later entry would still be compared with an object
      // that is already done.
      break;
    }
  // Goes on below an object whether or not it was labelled itself. Active state is not consulted,
  // which matters because the dialogs and the leaderboard are already hidden when BuildMainScene
  // makes this call.
  for (size_t i = 0; i < o->childCount(); ++i) attached += Attach(o->GetChild(i));
  return attached;
}
}  // namespace

// The view stays valid for the whole run, since the table is a constant with static storage.
std::span<const LocalizedLabel> LocalizedLabels() { return kLabels; }

// A null root counts as an empty tree and gives 0. `root` limits which objects are visited, but
// not how far a path may climb: Matches follows parents above it too, so a path can name an
// ancestor of `root`.
int LocalizeLabels(engine::GameObject* root) { return root ? Attach(root) : 0; }
