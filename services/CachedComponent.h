#pragma once
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Caches the two lookups that views make most: the drawing component and the transform.
class CachedComponent : public engine::Component {
 public:
  engine::Drawable* renderer() {
    if (!_cachedRenderer) _cachedRenderer = gameObject() ? gameObject()->GetComponent<engine::Drawable>() : nullptr;
    return _cachedRenderer.get();
  }
  engine::GameObject* transform() {
    if (!_cachedTransform) _cachedTransform = gameObject();
    return _cachedTransform.get();
  }

 private:
  engine::Ref<engine::Drawable> _cachedRenderer;
  engine::Ref<engine::GameObject> _cachedTransform;
};
