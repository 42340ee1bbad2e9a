// The timeline's strip, made apart from the page's thread: the page hands
// over the show's module, compiled, and its data once they are loaded, and
// asks for the strip once the show has begun (preview.js). The whole show is
// played once unseen (selva_lumen_strip) and the pictures go back handed
// over, not copied. One strip a worker.
'use strict';
importScripts('selva-lumen.js');

let wasm = null, data = null;
self.onmessage = (e) => {
  if (e.data.wasm) ({ wasm, data } = e.data);
  else make(e.data.every, e.data.pictureBytes);
};
async function make(every, pictureBytes) {
  const said = [];
  try {
    const began = performance.now();
    const module = await SelvaLumen({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance));
        return {};
      },
      getPreloadedPackage: () => data,
      print: () => {},
      printErr: (line) => said.push(line),
    });
    const loaded = performance.now();
    const countAt = module._malloc(4);
    const at = module._selva_lumen_strip(every, countAt);
    const count = module.HEAP32[countAt >> 2];
    if (!at || count <= 0) throw new Error('the strip was not made' + (said.length ? ': ' + said.join(' ') : ''));
    // HEAPU8 read after the call: the memory may have grown meanwhile.
    const pictures = module.HEAPU8.slice(at, at + count * pictureBytes).buffer;
    const made = performance.now();
    self.postMessage({ pictures, count, every, loadMs: loaded - began, makeMs: made - loaded }, [pictures]);
  } catch (error) {
    self.postMessage({ error: String(error && error.message || error) });
  }
}
