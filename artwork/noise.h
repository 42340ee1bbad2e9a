// Deterministic value noise for the art: the same numbers on every build.
#pragma once

namespace art {

// A hash of a lattice point in [0, 1].
double hash2(int x, int y, int seed);
// Smooth 2-D value noise in [0, 1], bilinear with a smoothstep fade.
double value_noise(double x, double y, int seed);

// A hash of an integer in [-1, 1], and smooth 1-D value noise from it.
double hash1(int i);
double value_noise_1d(double x);

}  // namespace art
