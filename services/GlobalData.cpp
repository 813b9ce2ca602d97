/*
 * Keeps one object for each name in a map shared by all instances; Awake either registers its
 * object there or destroys it.
 */
#include "services/GlobalData.h"

#include "engine/Log.h"
#include "engine/Scene.h"

std::map<std::string, engine::Ref<engine::GameObject>>& GlobalData::cache() {
  static std::map<std::string, engine::Ref<engine::GameObject>> entries;
  return entries;
}

void GlobalData::Awake() {
  engine::Scene* scene = engine::Scene::Active();
  if (!scene) return;
  scene->DontDestroyOnLoad(gameObject());
  const std::string& name = gameObject()->name();
  if (cache().count(name)) {
    engine::Log::Info("Object [" + name + "] exists. Destroy new one");
    scene->DestroyImmediate(gameObject());
    // Returning here keeps the first object's entry from being overwritten by the duplicate.
    return;
  }
  cache()[name] = gameObject();
}
