#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/GameObject.h"

namespace engine {

// Builds a fresh object tree: the code equivalent of a saved template.
using TemplateFactory = std::function<std::unique_ptr<GameObject>()>;

// What Resources::Load returns: empty when nothing is registered under the path.
class Template {
 public:
  Template() = default;
  Template(std::string path, const TemplateFactory* factory) : path_(std::move(path)), factory_(factory) {}
  explicit operator bool() const { return factory_ != nullptr; }
  const std::string& path() const { return path_; }
  std::unique_ptr<GameObject> Build() const { return factory_ ? (*factory_)() : nullptr; }

 private:
  std::string path_;
  const TemplateFactory* factory_ = nullptr;
};

// Templates and text assets by resource path ("Prefabs/Tile/TileL", "DataTable/...").
class Resources {
 public:
  static void Register(std::string path, TemplateFactory factory);
  static Template Load(std::string_view path);
  static void RegisterText(std::string path, std::string text);
  static const std::string* LoadText(std::string_view path);  // nullptr when missing
  static void Clear();
};

// Makes a copy of the template under `parent` (nullptr: a scene root). Empty template: nullptr.
GameObject* Instantiate(const Template& source, GameObject* parent = nullptr);

}  // namespace engine
