// The node driver sees the machine's environment (HOME, SDL_…), as the
// native one does: emscripten otherwise gives it a made-up one.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  for (const name in process.env) ENV[name] = process.env[name];
});
// Node's own fetch cannot read the wasm file beside the script: without it
// emscripten reads the file from the disk.
delete globalThis.fetch;
