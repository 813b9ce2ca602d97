#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Drawable.h"

namespace engine {

// Named colours shared by everything drawn with it: change one and every user shows it on its
// next draw ("_TopColor" / "_BottomColor" of the console body).
class Material {
 public:
  explicit Material(std::string name = "Material") : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  void SetColor(std::string_view property, Color value);
  // `fallback` when the property was never set.
  Color GetColor(std::string_view property, Color fallback = Color{0.f, 0.f, 0.f, 1.f}) const;
  bool HasColor(std::string_view property) const;

 private:
  std::string name_;
  std::vector<std::pair<std::string, Color>> colors_;  // a handful: a scan beats a map
};

// A vertical two-colour gradient over its rect whose colours come from a material at draw time.
class MaterialGradient : public Drawable {
 public:
  std::shared_ptr<const Material> material;
  std::string topProperty = "_TopColor";
  std::string bottomProperty = "_BottomColor";
  // Spans the whole output, the bars beside a letterboxed design included (a console body
  // behind everything).
  bool coverOutput = false;
  void Draw(const DrawContext& ctx) override;
};

}  // namespace engine
