#pragma once
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "services/ViewIndex.h"

// Placed in a scene: asks for its views to be prepared when it is created.
class ResourceLoader : public engine::Component {
 public:
  ResourceLoader() = default;
  // Scene content passes the list here so that it is set before the component wakes.
  explicit ResourceLoader(std::vector<ViewIndex> indexes) : viewIndexes(std::move(indexes)) {}

  std::vector<ViewIndex> viewIndexes;

  void Awake() override;
};
