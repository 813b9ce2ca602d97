#pragma once

class AudioManager;

// Fills the controller's clip tables with the game's own synthesized sounds: a buzzer effect for
// every effect type and a short tune for every music type. The music source does not loop: the
// tunes are jingles, as on the handheld.
void LoadSounds(AudioManager& audio);
