/*
 * Sets up and tears down engine state that is shared by the whole process, so headless runs must
 * follow one another: a second Open before Close would clear the first run's routines and reset
 * its clock.
 */
#include "content/HeadlessWorld.h"

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Graphics.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace headless_world {

void Open(const std::string& store, int width, int height) {
  engine::Screen::Set(width, height);
  engine::Time::Reset();
  engine::Scheduler::Get().Clear();
  engine::Prefs::Current().Open(store);
  engine::Audio::Get().Open(true);
  engine::Device::SetRecordOnly(true);
  engine::Device::ClearRecords();
}

void Close(std::unique_ptr<engine::Graphics>& graphics) {
  // The active target and the context are global, so both are detached before the graphics they
  // may refer to is destroyed.
  engine::RenderTexture::active(nullptr);
  engine::RenderContext::Set(nullptr, {});
  // Leaves the caller's own pointer null; one that is already null is fine here.
  graphics.reset();
  engine::Scheduler::Get().Clear();
  engine::Resources::Clear();
  engine::Prefs::Current().Close();
  engine::Audio::Get().Close();
  engine::Time::Reset();
}

}  // namespace headless_world
