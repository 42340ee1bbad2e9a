// Per-pass work kept as a call of its own.
#pragma once

// V8 optimises a wasm function only between calls, never inside a running
// one. Work that a whole effect's loop would otherwise absorb (a loop run
// once) then stays in the baseline tier to the end; as its own call it is
// optimised after a few passes. Natively the call costs nothing measurable.
#define OUT_OF_LINE [[gnu::noinline]]
