/*
 * Hands the manager a copy of the view list; when no manager can be had, nothing is prepared.
 */
#include "services/ResourceLoader.h"

#include "services/ResourceFactory.h"
#include "services/ResourceManager.h"

void ResourceLoader::Awake() {
  ResourceFactory factory;
  factory.SetViews(viewIndexes);
  if (ResourceManager* manager = ResourceManager::instance()) manager->Prepare(factory);
}
