// JS helpers that SDL's emscripten code calls by name; pulled into the page through this one
// entry (named in the link options) so no '$' has to survive the build system's quoting.
mergeInto(LibraryManager.library, {
  stackwell_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  stackwell_sdl_helpers: function () {},
});
