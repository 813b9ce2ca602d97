/*
 * Keeps the set of live views equal to the list a scene asks for. Prepare first drops views that
 * are not wanted, then creates the missing ones from their templates and passes each to
 * ViewManager. Views wanted both before and after are kept as they are, not rebuilt.
 */
#include "services/ResourceManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "services/ViewManager.h"

namespace {
const char* const kPrefabRoot = "Prefabs/GUI/";
}

ResourceManager::ResourceManager()
    : viewIndexDictionary{
          {ViewIndex::EmptyView, "View/EmptyView"},
          {ViewIndex::ChooseLesson, "View/ChooseLesson"},
          {ViewIndex::ChooseAlphaBet, "View/ChooseAlphaBet"},
          {ViewIndex::ChooseMiniGame, "View/ChooseMiniGame"},
          {ViewIndex::YoutubeView, "View/YoutubeView"},
          {ViewIndex::YoutubeMainView, "View/YoutubeMainView"},
          {ViewIndex::ChooseNumber, "View/ChooseNumber"},
      } {}

void ResourceManager::Prepare(const ResourceFactory& resources) {
  const auto& requested = resources.GetViews();
  if (!requested) {
    // Nothing was asked for; throwing away what is ready would be worse than doing nothing.
    engine::Log::Error("[ResourceManager] Prepare called without a view list; views left as they are");
    return;
  }
  const std::vector<ViewIndex>& wanted = *requested;

  // Runs backwards so that erasing entry i does not shift the entries still to be visited. An
  // entry whose view is already gone is erased too.
  for (size_t i = views.size(); i-- > 0;) {
    View* view = views[i].get();
    if (view && std::find(wanted.begin(), wanted.end(), view->viewID) != wanted.end()) continue;
    if (view) engine::Destroy(view->gameObject());
    views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
  }

  for (ViewIndex index : wanted) {
    // Also covers an index listed twice: the second finds the view just made.
    if (GetView(index)) continue;
    engine::Template prefab = GetViewPrefabByIndex(index);
    if (!prefab) continue;  // already logged
    engine::GameObject* made = engine::Instantiate(prefab);
    if (!made) continue;  // Instantiate logged why
    View* view = made->GetComponent<View>();
    // The template's own viewID must match, or GetView would never find the view under the index
    // asked for.
    if (!view || view->viewID != index) {
      // A broken template must not leave a stray object or a second copy on every Prepare.
      engine::Log::Error("[ResourceManager] Template " + prefab.path() + " has no View for " + ViewIndexName(index));
      engine::DestroyImmediate(made);
      continue;
    }
    // Recorded only after the check above, so views holds no rejected object.
    views.emplace_back(view);
    ViewManager::instance()->PrepareView(view);
  }
}

View* ResourceManager::GetView(ViewIndex viewIndex) const {
  for (const auto& ref : views)
    if (View* view = ref.get(); view && view->viewID == viewIndex) return view;
  return nullptr;
}

void ResourceManager::UnloadResources() {}

engine::Template ResourceManager::GetViewPrefabByIndex(ViewIndex viewID) const {
  auto it = viewIndexDictionary.find(viewID);
  if (it == viewIndexDictionary.end()) {
    engine::Log::Error("[ResourceManager] No template name for view " + ViewIndexName(viewID));
    return {};
  }
  // For EmptyView this gives "Prefabs/GUI/View/EmptyView".
  std::string path = kPrefabRoot + it->second;
  engine::Template prefab = engine::Resources::Load(path);
  if (!prefab) engine::Log::Error("[ResourceManager] Missing view template " + path);
  return prefab;
}
