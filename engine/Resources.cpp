/*
 * Keeps two process-wide tables, path to template factory and path to text, and turns a found
 * template into a placed scene object. Load hands out a Template that points at the factory inside
 * the table, and Instantiate runs that factory and gives the result to the active scene, which
 * then owns it.
 */
#include "engine/Resources.h"

#include <map>

#include "engine/Log.h"
#include "engine/Scene.h"

namespace engine {
namespace {
struct Registry {
  // std::less<> lets find take a string_view without building a std::string for the lookup.
  std::map<std::string, TemplateFactory, std::less<>> templates;
  std::map<std::string, std::string, std::less<>> texts;
};
Registry& Reg() {
  static Registry registry;
  return registry;
}
}  // namespace

void Resources::Register(std::string path, TemplateFactory factory) {
  Reg().templates[std::move(path)] = std::move(factory);
}

Template Resources::Load(std::string_view path) {
  auto it = Reg().templates.find(path);
  if (it == Reg().templates.end()) return {};
  return Template(it->first, &it->second);
}

void Resources::RegisterText(std::string path, std::string text) { Reg().texts[std::move(path)] = std::move(text); }

const std::string* Resources::LoadText(std::string_view path) {
  auto it = Reg().texts.find(path);
  return it == Reg().texts.end() ? nullptr : &it->second;
}

// Templates and text pointers handed out earlier point into these maps, so they must not be used
// after this call.
void Resources::Clear() {
  Reg().templates.clear();
  Reg().texts.clear();
}

GameObject* Instantiate(const Template& source, GameObject* parent) {
  if (!source) return nullptr;
  Scene* scene = Scene::Active();
  if (!scene) {
    Log::Error("Instantiate without a scene: " + source.path());
    return nullptr;
  }
  std::unique_ptr<GameObject> built = source.Build();
  if (!built) {
    Log::Error("Template built nothing: " + source.path());
    return nullptr;
  }
  return scene->Adopt(std::move(built), parent);
}

}  // namespace engine
