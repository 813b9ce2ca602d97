// Before main: the store's folder is an IndexedDB-backed one, read back in full first, so the
// game opens the store it left on the last visit.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("stackwell-store");
  FS.syncfs(true, function (err) {
    if (err) console.warn("store: cannot read IndexedDB back: " + err);
    removeRunDependency("stackwell-store");
  });
});
// The device language's faces, fetched by the page beside the program: on the file system
// before main, so the first frame draws its labels; one that did not come is fetched by need.
Module.preRun.push(function () {
  (Module.stackwellEarlyFonts || []).forEach(function (font) {
    addRunDependency("stackwell-font " + font.path);
    font.bytes.then(function (bytes) {
      if (bytes) {
        FS.mkdirTree(font.path.substring(0, font.path.lastIndexOf("/")));
        FS.writeFile(font.path, new Uint8Array(bytes));
        (Module.stackwellFonts = Module.stackwellFonts || {})[font.path] = "ready";
        Module.stackwellKeepFont = (Module.stackwellKeepFont || []).concat([font.url]);
      }
      removeRunDependency("stackwell-font " + font.path);
    });
  });
});
// The canvas keeps its picture between frames, so a frame draws only what changed on it.
Module.preRun.push(function () {
  if (typeof EGL !== "undefined") EGL.contextAttributes.preserveDrawingBuffer = true;
});
