/*
 * Gives code compile-time names for the table ids it looks up, so a mistyped member fails to build
 * where a mistyped string would only show an empty text. The values are the keys passed to
 * LocalizationManager::GetString, which finds the record and picks the column of the current
 * language. Nothing here checks them against the table file; the two have to be kept in step by
 * hand. As static constexpr members they are implicitly inline, so the header can be included
 * anywhere without a separate definition.
 */
#pragma once

// Text ids of the localization table that the game names. Each label carries its own id; these
// are the ones code refers to.
struct LocalizationIndexes {
  // The lookup uses the string, not the member's name. To add an id, add a record with all 17
  // fields at its sorted place in the table file too; a record out of order makes Parse refuse the
  // whole file.
  static constexpr const char* NEVER_LABEL = "NEVER_LABEL";
  static constexpr const char* NOT_SAVING_LABEL = "NOT_SAVING_LABEL";
  static constexpr const char* LOCAL_ONLY_LABEL = "LOCAL_ONLY_LABEL";
  // The order of members in this struct has no effect on lookups. Only the records in the table
  // file must be sorted.
  static constexpr const char* HI_SCORE_LABEL = "HI_SCORE_LABEL";
  static constexpr const char* GAME_OVER_LABEL = "GAME_OVER_LABEL";
  static constexpr const char* QUICK_DROP_OFF_LABEL = "QUICK_DROP_OFF_LABEL";
  // These are pointers to characters, so == between two of them compares addresses. Wrap one side
  // in a std::string_view to compare ids.
  static constexpr const char* OFF_LABEL = "OFF_LABEL";
  static constexpr const char* ON_LABEL = "ON_LABEL";
  static constexpr const char* VERSION_LABEL = "VERSION_LABEL";
  static constexpr const char* NO_LABEL = "NO_LABEL";
  static constexpr const char* RATE_CONTENT_LABEL = "RATE_CONTENT_LABLE";
  // The _LABEL ending is a habit and not a rule: the table asks only that an id is non-empty,
  // unique and free of spaces and tabs.
  static constexpr const char* SHARE = "SHARE";
  static constexpr const char* YES_LABEL = "YES_LABEL";

  // The screen, the dialogs and the options panel.
  static constexpr const char* ABOUT_LABEL = "ABOUT_LABEL";
  static constexpr const char* ABOUT_TAGLINE_LABEL = "ABOUT_TAGLINE_LABEL";
  static constexpr const char* AUTO_LEVEL_UP_LABEL = "AUTO_LEVEL_UP_LABEL";
  static constexpr const char* BOTTOM_COLOUR_LABEL = "BOTTOM_COLOUR_LABEL";
  static constexpr const char* CLOSE_LABEL = "CLOSE_LABEL";
  static constexpr const char* CUSTOM_COLOURS_LABEL = "CUSTOM_COLOURS_LABEL";
  static constexpr const char* CUSTOM_HINT_LABEL = "CUSTOM_HINT_LABEL";
  static constexpr const char* DOWN_LABEL = "DOWN_LABEL";
  static constexpr const char* DROP_LABEL = "DROP_LABEL";
  static constexpr const char* EDIT_LABEL = "EDIT_LABEL";
  static constexpr const char* EXIT_GAME_LABEL = "EXIT_GAME_LABEL";
  static constexpr const char* FEEDBACK_LABEL = "FEEDBACK_LABEL";
  static constexpr const char* GESTURES_LABEL = "GESTURES_LABEL";
  static constexpr const char* LATER_LABEL = "LATER_LABEL";
  static constexpr const char* LEADERBOARD_LABEL = "LEADERBOARD_LABEL";
  static constexpr const char* LEFT_LABEL = "LEFT_LABEL";
  // LEVEL_LABEL, LEVEL_UP_LABEL and START_LEVEL_LABEL are three separate records; changing the
  // text of one leaves the others as they are.
  static constexpr const char* LEVEL_LABEL = "LEVEL_LABEL";
  static constexpr const char* LEVEL_UP_LABEL = "LEVEL_UP_LABEL";
  static constexpr const char* MORE_FROM_MAKER_LABEL = "MORE_FROM_MAKER_LABEL";
  static constexpr const char* MORE_GAMES_LABEL = "MORE_GAMES_LABEL";
  static constexpr const char* NAME_LABEL = "NAME_LABEL";
  static constexpr const char* NEW_COLOUR_LABEL = "NEW_COLOUR_LABEL";
  static constexpr const char* NEXT_LABEL = "NEXT_LABEL";
  static constexpr const char* OK_LABEL = "OK_LABEL";
  static constexpr const char* OLD_COLOUR_LABEL = "OLD_COLOUR_LABEL";
  // In the table file OPTIONS_TITLE comes before OPTION_LABEL: they first differ at S (0x53)
  // against the underscore (0x5F), and the order goes by byte value. A sort that ignores
  // punctuation may place them the other way round.
  static constexpr const char* OPTIONS_TITLE = "OPTIONS_TITLE";
  static constexpr const char* OPTION_LABEL = "OPTION_LABEL";
  static constexpr const char* PAUSE_LABEL = "PAUSE_LABEL";
  static constexpr const char* PICK_COLOUR_LABEL = "PICK_COLOUR_LABEL";
  static constexpr const char* QUICK_DROP_LABEL = "QUICK_DROP_LABEL";
  static constexpr const char* RANKING_LABEL = "RANKING_LABEL";
  static constexpr const char* RATE_LABEL = "RATE_LABEL";
  static constexpr const char* RATE_US_LABEL = "RATE_US_LABEL";
  static constexpr const char* RATING_TITLE_LABEL = "RATING_TITLE_LABEL";
  // The two lines are two records, so each is looked up and translated by itself.
  static constexpr const char* RATING_UNLOCK_LINE1 = "RATING_UNLOCK_LINE1";
  static constexpr const char* RATING_UNLOCK_LINE2 = "RATING_UNLOCK_LINE2";
  static constexpr const char* RESET_LABEL = "RESET_LABEL";
  static constexpr const char* RIGHT_LABEL = "RIGHT_LABEL";
  static constexpr const char* ROTATE_LABEL = "ROTATE_LABEL";
  static constexpr const char* SCORE_LABEL = "SCORE_LABEL";
  static constexpr const char* SETTINGS_LABEL = "SETTINGS_LABEL";
  static constexpr const char* SKIN_LABEL = "SKIN_LABEL";
  static constexpr const char* SOUND_LABEL = "SOUND_LABEL";
  static constexpr const char* SOUND_OFF_LABEL = "SOUND_OFF_LABEL";
  static constexpr const char* SPEED_LABEL = "SPEED_LABEL";
  static constexpr const char* SPEED_OPTION_LABEL = "SPEED_OPTION_LABEL";
  static constexpr const char* START_LABEL = "START_LABEL";
  static constexpr const char* START_LEVEL_LABEL = "START_LEVEL_LABEL";
  static constexpr const char* TELL_FRIEND_LABEL = "TELL_FRIEND_LABEL";
  static constexpr const char* TIME_LABEL = "TIME_LABEL";
  static constexpr const char* TOP_COLOUR_LABEL = "TOP_COLOUR_LABEL";
  static constexpr const char* VIBRATION_LABEL = "VIBRATION_LABEL";

  // The leaderboard panel.
  static constexpr const char* LB_ALL_TIME = "LB_ALL_TIME";
  // The shared LB_ prefix keeps these records together in the sorted file, after LATER_LABEL and
  // before LEADERBOARD_LABEL.
  static constexpr const char* LB_BACK = "LB_BACK";
  static constexpr const char* LB_CHANGE_NAME = "LB_CHANGE_NAME";
  static constexpr const char* LB_CHANGE_YOUR_NAME = "LB_CHANGE_YOUR_NAME";
  static constexpr const char* LB_CHOOSE_NAME = "LB_CHOOSE_NAME";
  static constexpr const char* LB_DAY = "LB_DAY";
  static constexpr const char* LB_LOADING = "LB_LOADING";
  static constexpr const char* LB_NAME_HINT = "LB_NAME_HINT";
  static constexpr const char* LB_NOT_RANKED = "LB_NOT_RANKED";
  static constexpr const char* LB_PROMPT_NOTE = "LB_PROMPT_NOTE";
  static constexpr const char* LB_RENAMING = "LB_RENAMING";
  static constexpr const char* LB_SIGNING_IN = "LB_SIGNING_IN";
  static constexpr const char* LB_STATUS_NAME_NOT_ALLOWED = "LB_STATUS_NAME_NOT_ALLOWED";
  static constexpr const char* LB_STATUS_NAME_TAKEN = "LB_STATUS_NAME_TAKEN";
  // LB_STATUS_NOT_SIGNED_IN sorts before LB_STATUS_NO_CONNECTION, because T is a smaller byte than
  // the underscore.
  static constexpr const char* LB_STATUS_NOT_SIGNED_IN = "LB_STATUS_NOT_SIGNED_IN";
  static constexpr const char* LB_STATUS_NO_CONNECTION = "LB_STATUS_NO_CONNECTION";
  static constexpr const char* LB_STATUS_SERVER_ERROR = "LB_STATUS_SERVER_ERROR";
  static constexpr const char* LB_STATUS_TRY_LATER = "LB_STATUS_TRY_LATER";
  static constexpr const char* LB_STATUS_UNKNOWN_PLAYER = "LB_STATUS_UNKNOWN_PLAYER";
  static constexpr const char* LB_TYPE_A_NAME = "LB_TYPE_A_NAME";
  static constexpr const char* LB_WATCHING = "LB_WATCHING";
  static constexpr const char* LB_WEEK = "LB_WEEK";
  static constexpr const char* LB_YOU = "LB_YOU";
};
