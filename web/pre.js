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
