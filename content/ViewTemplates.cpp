/*
 * Hands the engine's resources one factory per view name, each building a fresh object whose view
 * component carries its index.
 */
#include "content/ViewTemplates.h"

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "services/EmptyView.h"
#include "services/View.h"
#include "services/ViewIndex.h"

namespace {

template <class ViewType>
void RegisterView(const char* name, ViewIndex index) {
  engine::Resources::Register(std::string("Prefabs/GUI/View/") + name, [name, index] {
    auto object = std::make_unique<engine::GameObject>(name);
    // The index is the only thing that tells the plain View templates apart beyond their names, as
    // six of them share that component class; EmptyView has its own.
    object->AddComponent<ViewType>()->viewID = index;
    return object;
  });
}

}  // namespace

void RegisterViewTemplates() {
  RegisterView<EmptyView>("EmptyView", ViewIndex::EmptyView);
  RegisterView<View>("ChooseLesson", ViewIndex::ChooseLesson);
  RegisterView<View>("ChooseAlphaBet", ViewIndex::ChooseAlphaBet);
  RegisterView<View>("ChooseMiniGame", ViewIndex::ChooseMiniGame);
  RegisterView<View>("YoutubeView", ViewIndex::YoutubeView);
  RegisterView<View>("YoutubeMainView", ViewIndex::YoutubeMainView);
  RegisterView<View>("ChooseNumber", ViewIndex::ChooseNumber);
}
