/*
 * Polls the store on every update and switches the notice only on a change.
 */
#include "screen/SaveNotice.h"

#include "engine/GameObject.h"
#include "engine/Prefs.h"

void SaveNotice::Update() {
  const bool show = !engine::Prefs::Current().IsSaving();
  if (notice && notice->activeSelf() != show) notice->SetActive(show);
}
