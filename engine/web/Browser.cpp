/*
 * Wraps JavaScript for the C++ side: small EM_JS functions do the browser work, and thin C++
 * functions turn strings and results to and from them. Font fetches, shares and storage syncs
 * finish after the call has returned, so their progress is kept in tables, flags and counts on
 * `Module`, which later calls look up. When a font or a sync ends, the script calls back through
 * the exported C functions at the bottom, which mark a redraw or start the next sync. Fetched
 * fonts go into the in-memory file system first and are marked ready afterwards, so a ready font
 * can be opened by its path.
 */
#include "engine/web/Browser.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "engine/Log.h"
#include "engine/Redraw.h"

namespace engine::web {
namespace {

// clang-format off
EM_JS(int, JsOnline, (), {
  return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});

EM_JS(int, JsVibrate, (int ms), {
  if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return 0;
  try { return navigator.vibrate(ms) ? 1 : 0; } catch (e) { return 0; }
});

// Returns 1 on every path, before the share sheet or the clipboard has settled, so the result says
// that a share was started, not that it succeeded. With an empty path `file` stays null and only
// the text is shared.
EM_JS(int, JsShare, (const char* textPtr, const char* pathPtr), {
  const text = UTF8ToString(textPtr);
  const path = UTF8ToString(pathPtr);
  let file = null;
  if (path) {
    // A file that cannot be read is logged and left out; the text still goes.
    try {
      const bytes = FS.readFile(path);
      const name = path.split("/").pop() || "share.jpg";
      // Any name not ending in lowercase ".png" is labelled as JPEG.
      file = new File([bytes], name, { type: name.endsWith(".png") ? "image/png" : "image/jpeg" });
    } catch (e) {
      console.warn("share: cannot read " + path);
    }
  }
  const download = () => {
    if (text && navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(text).catch(() => {});
    if (!file) return;
    const url = URL.createObjectURL(file);
    const a = document.createElement("a");
    a.href = url;
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  };
  Module.stackwellShares = (Module.stackwellShares || 0) + 1;
  if (typeof navigator.share === "function") {
    const data = { text: text };
    if (file && navigator.canShare && navigator.canShare({ files: [file] })) data.files = [file];
    // AbortError means the user closed the share sheet, so nothing is downloaded then; other
    // failures take the fallback.
    navigator.share(data).catch((e) => { if (e && e.name !== "AbortError") download(); });
    // The sheet got the text alone here, so the file is handed over separately.
    if (!data.files && file) download();
    return 1;
  }
  download();
  return 1;
});

// Runs one sync at a time. Requests made meanwhile only set a flag, so three of them during one
// sync lead to a single further sync. The running mark has to be cleared before
// `_stackwell_sync_again`, which comes back into this function and would otherwise only set the
// flag again. A throw from `syncfs` also goes through `done`, so the mark cannot stay set. Failed
// syncs are not counted.
EM_JS(void, JsSync, (), {
  if (Module.stackwellSyncing) { Module.stackwellSyncAgain = true; return; }
  Module.stackwellSyncing = true;
  const done = (err) => {
    Module.stackwellSyncing = false;
    if (err) console.warn("store: IndexedDB sync failed: " + err);
    else Module.stackwellSyncs = (Module.stackwellSyncs || 0) + 1;
    if (Module.stackwellSyncAgain) { Module.stackwellSyncAgain = false; _stackwell_sync_again(); }
  };
  try { FS.syncfs(false, done); } catch (e) { done(e); }
});

EM_JS(int, JsSyncCount, (), { return Module.stackwellSyncs || 0; });

// Module.stackwellFonts[path]: "arriving", "ready" or "failed".
EM_JS(void, JsFetchFont, (const char* urlPtr, const char* pathPtr), {
  const path = UTF8ToString(pathPtr);
  const fonts = Module.stackwellFonts = Module.stackwellFonts || {};
  if (fonts[path]) return;
  // The page knows each face's file by its hashed name.
  const url = Module.stackwellFontUrl ? Module.stackwellFontUrl(UTF8ToString(urlPtr)) : UTF8ToString(urlPtr);
  fonts[path] = "arriving";
  fetch(url).then((response) => {
    if (!response.ok) throw new Error("HTTP " + response.status);
    return response.arrayBuffer();
  }).then((bytes) => {
    FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
    FS.writeFile(path, new Uint8Array(bytes));
    fonts[path] = "ready";
    // The offline copy keeps it too, once there is one (it may start after this fetch).
    if (typeof navigator !== "undefined" && navigator.serviceWorker) {
      navigator.serviceWorker.ready.then((r) => r.active && r.active.postMessage({ keep: url })).catch(() => {});
    }
  }).catch((e) => {
    fonts[path] = "failed";
    console.error("[error] fonts: cannot fetch " + url + ": " + e);
  }).finally(() => _stackwell_font_arrived());
});

// Module.stackwellWholeFaces[stem]: "arriving", "ready" or "failed"; the page's first labels stay
// drawn with the cut face meanwhile.
EM_JS(int, JsAskForWholeFace, (const char* stemPtr), {
  const stem = UTF8ToString(stemPtr);
  const faces = Module.stackwellWholeFaces = Module.stackwellWholeFaces || {};
  if (faces[stem]) return 1;
  const name = "fonts/" + stem + ".ttf";
  if (!Module.stackwellFontListed || !Module.stackwellFontListed(name)) return 0;
  const url = Module.stackwellFontUrl(name);
  faces[stem] = "arriving";
  fetch(url).then((response) => {
    if (!response.ok) throw new Error("HTTP " + response.status);
    return response.arrayBuffer();
  }).then((bytes) => {
    FS.mkdirTree("/fonts");
    FS.writeFile("/" + name, new Uint8Array(bytes));
    faces[stem] = "ready";
    if (typeof navigator !== "undefined" && navigator.serviceWorker) {
      navigator.serviceWorker.ready.then((r) => r.active && r.active.postMessage({ keep: url })).catch(() => {});
    }
    _stackwell_whole_face_arrived();
  }).catch((e) => {
    faces[stem] = "failed";
    console.error("[error] fonts: cannot fetch " + url + ": " + e);
  });
  return 1;
});

EM_JS(int, JsWholeFaceReady, (const char* stemPtr), {
  const faces = Module.stackwellWholeFaces;
  return faces && faces[UTF8ToString(stemPtr)] === "ready" ? 1 : 0;
});

// Gives 0 for a font never asked for as well as for one that is ready or failed.
EM_JS(int, JsFontArriving, (const char* pathPtr), {
  const fonts = Module.stackwellFonts;
  return fonts && fonts[UTF8ToString(pathPtr)] === "arriving" ? 1 : 0;
});
// clang-format on

struct Stamp {
  // -1 stands for a file that is not there. An empty file has size 0, so creating or deleting one
  // counts as a change too.
  long long size = -1;
  long long mtime = -1;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return {};
  // Seconds and nanoseconds join in one number: 5 s and 20 ns give 5000000020. Two writes of equal
  // size within one second can thus still differ.
  return Stamp{static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtime) * 1000000000LL +
                                                       static_cast<long long>(st.st_mtim.tv_nsec)};
}

struct Watch {
  std::string store, wal;
  Stamp storeStamp, walStamp;
  bool seen = false;
};

Watch& W() {
  static Watch watch;
  return watch;
}

// Moved only by `stackwell_whole_face_arrived`, never reset.
int gWholeFaces = 0;

// The file name of `path` without its folder and ".ttf".
std::string StemOf(const std::string& path) {
  // "/fonts/Ab-1.ttf" and "Ab-1.ttf" both give "Ab-1". The ending is matched in lowercase only,
  // and a bare ".ttf" is kept whole.
  const std::size_t slash = path.rfind('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".ttf") == 0) stem.resize(stem.size() - 4);
  return stem;
}

}  // namespace

bool Online() { return JsOnline() != 0; }

bool Vibrate(int milliseconds) { return JsVibrate(milliseconds) != 0; }

// A string_view need not end in a zero, which the script needs to find the end, hence the copies.
// They may die on return because the script decodes both before it does anything else.
bool Share(std::string_view text, std::string_view filePath) {
  const std::string t(text), p(filePath);
  return JsShare(t.c_str(), p.c_str()) != 0;
}

void SyncPersistent() { JsSync(); }

// Remembers one store at a time: another path drops the old stamps and starts afresh.
void SyncIfChanged(const std::string& storePath) {
  Watch& w = W();
  if (w.store != storePath) {
    w.store = storePath;
    w.wal = storePath + "-wal";
    w.seen = false;
  }
  // Both files are looked at, since a write may touch only the "-wal" one. The stamps are taken
  // before the sync starts, so a later write shows up as a change at the next call.
  const Stamp s = StampOf(w.store.c_str()), l = StampOf(w.wal.c_str());
  if (w.seen && s == w.storeStamp && l == w.walStamp) return;
  const bool first = !w.seen;
  w.seen = true;
  w.storeStamp = s;
  w.walStamp = l;
  // The first look at a path only sets the baseline to compare with.
  if (!first) SyncPersistent();
}

int SyncCount() { return JsSyncCount(); }

std::string FontByNeed(std::string_view stem) {
  // At most 63 letters, digits, '-' or '_'. Without '/' and '.', a stem such as "../x" is refused
  // and the path stays directly inside /fonts.
  const bool plain = !stem.empty() && stem.size() < 64 && stem.find_first_not_of(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string_view::npos;
  if (!plain) return {};
  const std::string file = std::string(stem) + ".ttf";
  const std::string path = "/fonts/" + file;
  // The path is returned before the file exists; `FontArriving` tells whether to wait. A failed
  // fetch stays recorded under its path and is not tried again.
  JsFetchFont(("fonts/" + file).c_str(), path.c_str());
  return path;
}

bool FontArriving(const std::string& path) { return JsFontArriving(path.c_str()) != 0; }

bool AskForWholeFace(const std::string& path) {
  // By-need faces are whole already.
  if (path.rfind("/fonts/", 0) == 0) return false;
  // True also for a face already asked for, whether it has arrived or failed; `WholeFace` tells
  // whether it can be used.
  return JsAskForWholeFace(StemOf(path).c_str()) != 0;
}

std::string WholeFace(const std::string& path) {
  if (path.rfind("/fonts/", 0) == 0) return {};
  const std::string stem = StemOf(path);
  return JsWholeFaceReady(stem.c_str()) ? "/fonts/" + stem + ".ttf" : std::string();
}

// Callers keep the last value and compare; a difference means `WholeFace` may now give a path it
// did not give before.
int FontFilesChanged() { return gWholeFaces; }

}  // namespace engine::web

// A sync asked for while one ran starts when that one ends.
extern "C" EMSCRIPTEN_KEEPALIVE void stackwell_sync_again() { engine::web::SyncPersistent(); }

// A whole face arrived: the fonts cut from it are opened again from it, and everything redrawn.
extern "C" EMSCRIPTEN_KEEPALIVE void stackwell_whole_face_arrived() {
  // The count moves before the redraw is marked, and the script has already set the face to
  // "ready", so drawing after this finds both up to date.
  ++engine::web::gWholeFaces;
  engine::Redraw::Mark();
}

// A font arrived (or failed to): what waited for it draws again.
extern "C" EMSCRIPTEN_KEEPALIVE void stackwell_font_arrived() { engine::Redraw::Mark(); }
