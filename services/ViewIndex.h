#pragma once
#include <cstdint>
#include <string>

// The screens the view framework knows. Values are stable: scenes list them by number.
enum class ViewIndex : int32_t {
  None = -1,
  EmptyView = 0,
  ChooseLesson = 1,
  ChooseAlphaBet = 2,
  ChooseMiniGame = 3,
  YoutubeView = 4,
  YoutubeMainView = 5,
  ChooseNumber = 6,
};

// The value's name ("ChooseNumber"), or its number when it has none.
inline std::string ViewIndexName(ViewIndex index) {
  switch (index) {
    case ViewIndex::None: return "None";
    case ViewIndex::EmptyView: return "EmptyView";
    case ViewIndex::ChooseLesson: return "ChooseLesson";
    case ViewIndex::ChooseAlphaBet: return "ChooseAlphaBet";
    case ViewIndex::ChooseMiniGame: return "ChooseMiniGame";
    case ViewIndex::YoutubeView: return "YoutubeView";
    case ViewIndex::YoutubeMainView: return "YoutubeMainView";
    case ViewIndex::ChooseNumber: return "ChooseNumber";
  }
  return std::to_string(static_cast<int32_t>(index));
}
