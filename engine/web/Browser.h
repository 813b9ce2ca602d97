#pragma once
// What a page can ask of the browser it runs in. Only the browser build has these.
#include <functional>
#include <string>
#include <string_view>

namespace engine::web {

// navigator.onLine: the browser believes it has a network.
bool Online();
// navigator.vibrate, where the browser has it (phones); false otherwise.
bool Vibrate(int milliseconds);
// The Web Share API with the file attached where the browser can share files; else the text goes
// to the clipboard and the file is offered as a download under its own name.
bool Share(std::string_view text, std::string_view filePath);

// The persistent folder: an IndexedDB-backed folder that the page loaded before main ran.
// Writes land in memory first; SyncPersistent copies them to IndexedDB in the background.
void SyncPersistent();
// Calls SyncPersistent when a file in the folder changed since the last call (cheap: two stats).
void SyncIfChanged(const std::string& storePath);
// Completed syncs so far (for tests).
int SyncCount();

}  // namespace engine::web
