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

// Fonts by need: the page's first load carries only the Latin and Cyrillic faces; another face
// is fetched from fonts/<stem>.ttf the first time the game asks for it, and written to
// /fonts/<stem>.ttf. Gives that path ("" for a stem that is not a plain file name); the fetch
// starts once per stem. When the file arrives the screen is redrawn.
std::string FontByNeed(std::string_view stem);
// True while the font at `path` is being fetched.
bool FontArriving(const std::string& path);
// A face of the first load may be a cut of a whole face the page lists by the same file name
// (fonts/<stem>.ttf). Asks for that whole face (the fetch starts once; when it arrives it is
// written to /fonts/<stem>.ttf, FontFilesChanged moves on and the screen is redrawn). False when
// the page has no whole face for `path`.
bool AskForWholeFace(const std::string& path);
// Where the whole face of the first-load face at `path` is once it arrived, else "".
std::string WholeFace(const std::string& path);
// A count that moves each time a whole face arrives.
int FontFilesChanged();

// The persistent folder: an IndexedDB-backed folder that the page loaded before main ran.
// Writes land in memory first; SyncPersistent copies them to IndexedDB in the background.
void SyncPersistent();
// Calls SyncPersistent when a file in the folder changed since the last call (cheap: two stats).
void SyncIfChanged(const std::string& storePath);
// Completed syncs so far (for tests).
int SyncCount();

}  // namespace engine::web
