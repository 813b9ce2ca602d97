#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Resources.h"
#include "services/ResourceFactory.h"
#include "services/SingletonMono.h"
#include "services/View.h"
#include "services/ViewIndex.h"

// Makes the views a scene asks for from their templates and finds them by index.
class ResourceManager : public SingletonMono<ResourceManager> {
 public:
  ResourceManager();

  std::map<ViewIndex, std::string> viewIndexDictionary;
  // Weak: a view destroyed by someone else simply drops out.
  std::vector<engine::Ref<View>> views;

  // Destroys prepared views not in the list, then makes each listed view that is not ready yet.
  void Prepare(const ResourceFactory& resources);
  View* GetView(ViewIndex viewIndex) const;
  void UnloadResources();

 private:
  engine::Template GetViewPrefabByIndex(ViewIndex viewID) const;
};
