// Textures: made, loaded, filled, freed, drawn into and copied.
#include <SDL.h>
#include <SDL_image.h>

#include <string>

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"

namespace engine {

using graphics::LogSdlError;

Texture::~Texture() { Release(); }

// Takes over the handle and empties the source, so only one of the two destroys the SDL texture.
Texture::Texture(Texture&& other) noexcept
    : native_(other.native_),
      renderer_(std::move(other.renderer_)),
      width_(other.width_),
      height_(other.height_),
      target_(other.target_) {
  other.native_ = nullptr;
  other.width_ = other.height_ = 0;
  other.target_ = false;
}

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    // The texture held so far is freed before its handle is overwritten. Without the self check
    // above, assigning a texture to itself would destroy it here.
    Release();
    native_ = other.native_;
    renderer_ = std::move(other.renderer_);
    width_ = other.width_;
    height_ = other.height_;
    target_ = other.target_;
    other.native_ = nullptr;
    other.width_ = other.height_ = 0;
    other.target_ = false;
  }
  return *this;
}

// A handle that is not null is not enough: renderer_ is a weak pointer, and once it has expired
// the SDL texture went with its renderer.
bool Texture::Valid() const { return native_ && !renderer_.expired(); }

void Texture::Release() {
  // A dead renderer already freed its textures.
  if (native_) {
    if (auto epoch = renderer_.lock()) {
      SDL_DestroyTexture(static_cast<SDL_Texture*>(native_));
      ++*epoch;  // a kept picture may show it
    }
  }
  native_ = nullptr;
  renderer_.reset();
  width_ = height_ = 0;
  target_ = false;
}

Texture Graphics::Impl::Wrap(SDL_Texture* tex, bool target) {
  Texture t;
  t.native_ = tex;
  // From here the Texture owns `tex`. The weak pointer does not keep the renderer's counter alive;
  // it only lets Valid and Release see whether it is still there.
  t.renderer_ = alive;
  t.target_ = target;
  // The size comes from SDL, so an image loaded from a file gets its real dimensions without the
  // caller knowing them.
  SDL_QueryTexture(tex, nullptr, nullptr, &t.width_, &t.height_);
  return t;
}

Texture Graphics::LoadTexture(const std::string& path) {
  if (!Ready()) return {};
  SDL_Texture* tex = IMG_LoadTexture(impl_->renderer, path.c_str());
  if (!tex) {
    LogSdlError("Graphics: cannot load image " + path, IMG_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  impl_->Bump();
  return impl_->Wrap(tex, false);
}

Texture Graphics::CreateTextureRGB(int width, int height) {
  if (!Ready()) return {};
  // Three bytes a pixel, matching the pitch of width * 3 in UploadRGB. The pixels are undefined
  // until they are first uploaded.
  SDL_Texture* tex = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!tex) {
    LogSdlError("Graphics: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " texture",
                SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);  // so a tint's alpha still fades it
  impl_->Bump();
  return impl_->Wrap(tex, false);
}

Texture Graphics::CreateRenderTarget(int width, int height) {
  if (!Ready()) return {};
  SDL_Texture* tex = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
  if (!tex) {
    LogSdlError("Graphics: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " render target",
                SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  impl_->Bump();
  return impl_->Wrap(tex, true);
}

Graphics::TargetScope::TargetScope(Graphics& graphics, Texture* target) : graphics_(graphics) {
  if (!graphics.Ready()) return;
  // Kept for the destructor, which lets scopes nest as long as they end in the reverse order they
  // began. Null stands for the screen.
  previous_ = SDL_GetRenderTarget(graphics.impl_->renderer);
  // A null target is allowed and selects the screen; only a real texture has to be alive and made
  // as a render target.
  if (target && !(target->Valid() && target->IsRenderTarget())) {
    Log::Error("Graphics: that texture cannot be drawn into");
    return;
  }
  ok_ = graphics.BindTarget(target ? target->native_ : nullptr);
}

Graphics::TargetScope::~TargetScope() {
  // Goes back only when the constructor's bind went through; a refused target left the earlier one
  // in place.
  if (ok_) graphics_.BindTarget(previous_);
}

bool Graphics::BindTarget(void* native) {
  if (!Ready()) return false;
  Impl& im = *impl_;
  im.UpdateScreenSize();
  auto* tex = static_cast<SDL_Texture*>(native);
  if (SDL_SetRenderTarget(im.renderer, tex) != 0) {
    LogSdlError("Graphics: cannot change the render target", SDL_GetError());
    return false;
  }
  // Drawing into a texture happens at once, even inside a kept-picture frame, and may change a
  // picture that frame shows.
  if (tex) im.Bump();
  // Recording pauses while a texture is bound and resumes with the screen. It is set after the
  // bind has succeeded, so a failure leaves the flag matching the target still bound.
  im.recordPaused = tex != nullptr;
  return true;
}

bool Graphics::DrawingToScreen() const {
  return Ready() && SDL_GetRenderTarget(impl_->renderer) == nullptr;
}

bool Graphics::UploadRGB(Texture& texture, const std::uint8_t* rgb, int width, int height) {
  if (!Ready() || !texture.Valid() || !rgb) return false;
  // With no rect given, SDL reads as many rows as the texture has, so a smaller picture would be
  // read past its end. Rows must be packed without padding: a 4 by 2 texture takes 12 bytes a row,
  // 24 in all.
  if (width != texture.Width() || height != texture.Height()) {
    Log::Error("Graphics: upload of " + std::to_string(width) + "x" + std::to_string(height) +
               " into a " + std::to_string(texture.Width()) + "x" +
               std::to_string(texture.Height()) + " texture");
    return false;
  }
  // Counted before the update, so the count does not depend on whether SDL reports success.
  impl_->Bump();
  if (SDL_UpdateTexture(static_cast<SDL_Texture*>(texture.native_), nullptr, rgb, width * 3) !=
      0) {
    LogSdlError("Graphics: cannot upload pixels", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
