// Sharing the high score from the console's share button.
#include <fmt/format.h>

#include "engine/Device.h"
#include "screen/GUIManager.h"
#include "services/Util.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

std::string GUIManager::ShareText(int highScore) {
  return fmt::format(
      "I scored {} points at a stackwell game which recalls the memory of your childhood! Check it out on the CH "
      "Play. \n {}",
      highScore, GameConfig::APP_URL());
}

// SaveImage has to come before Share, which is given only a path; the name "share" here and
// "/share.jpg" below must stay in step.
void GUIManager::ShareHighScore() {
  GameManager* game = GameManager::instance();
  Util::SaveImage("share", game->ShareTexture());
  engine::Device::Share(ShareText(game->HighScore()), engine::Device::PersistentDataPath() + "/share.jpg");
}

// The screenshot comes first because ShareHighScore takes none itself and saves whatever
// ShareTexture returns.
void GUIManager::OnShareButtonClick() {
  GameManager::instance()->TakeScreenShot();
  ShareHighScore();
}
