// sdl_audio_library.js — brings in the runtime functions SDL's browser sound calls from its own
// JavaScript, which the link does not see it needs.
mergeInto(LibraryManager.library, {
  enazo_sdl_audio_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  enazo_sdl_audio_runtime: function () {},
});
