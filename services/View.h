#pragma once
#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/Graphics.h"
#include "services/CachedComponent.h"
#include "services/ViewIndex.h"
#include "services/ViewParams.h"

// Base of every screen made from a view template. The view manager calls Setup, Refresh and
// UnloadResource; the walk hooks are for derived views.
class View : public CachedComponent {
 public:
  ViewIndex viewID = ViewIndex::None;  // set in the template
  // A derived view may release these; the base leaves them alone.
  std::vector<std::shared_ptr<const engine::Texture>> texturesUnloadWhenDestroy;
  // How much the view's rectangle differs from the area its anchors give it. The engine has no
  // rectangle transform, so the view carries its own.
  engine::Vec2 sizeDelta{};

  // `viewParams` may be null; the base does not read it.
  virtual void Setup(const ViewParams* viewParams);
  virtual void Refresh();
  virtual bool PreWalkIn();
  virtual bool PreWalkOut();
  virtual void WalkedIn();
  virtual void WalkedOut();
  virtual void UnloadResource();
};
