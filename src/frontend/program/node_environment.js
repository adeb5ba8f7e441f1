// The Node program sees the real process environment (HOME, XDG_DATA_HOME,
// LANG, ...), not emscripten's made-up one, so it chooses its directories and
// picture set as the native program does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in ENV) delete ENV[name];
  Object.assign(ENV, process.env);
});
