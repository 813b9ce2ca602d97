#include "services/View.h"

void View::Setup(const ViewParams* /*viewParams*/) {
  // Fill the anchors' area whatever size the template was laid out at.
  sizeDelta = engine::Vec2{0.f, 0.f};
}

void View::Refresh() {}
bool View::PreWalkIn() { return true; }
bool View::PreWalkOut() { return true; }
void View::WalkedIn() {}
void View::WalkedOut() {}
void View::UnloadResource() {}
