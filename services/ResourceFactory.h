#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "services/ViewIndex.h"

// The list of views a scene asks to have ready. A factory made without SetViews carries no list.
class ResourceFactory {
 public:
  std::optional<std::vector<ViewIndex>> views;

  ResourceFactory& SetViews(std::vector<ViewIndex> viewIndexes) {
    views = std::move(viewIndexes);
    return *this;
  }
  const std::optional<std::vector<ViewIndex>>& GetViews() const { return views; }
};
