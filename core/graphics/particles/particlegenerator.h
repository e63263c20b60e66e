#pragma once
// The random numbers of particle effects: one MT19937 generator for the
// whole process, made (seeded from a fresh GUID) when the first particle
// system is constructed and deleted with the last. The script functions
// RandomRange and RandomFloat and every random node draw from it.
// Main thread only.

class MersenneTwister;

// The generator while a particle system lives, else null. Tests may reseed
// it.
MersenneTwister* GetParticleGenerator();
// Counts a particle system in (making the generator for the first) and out
// (deleting it after the last).
void AcquireParticleGenerator();
void ReleaseParticleGenerator();

// The next 32-bit output times 2^-32 (just below it), as a float: always
// below 1. 0 without a generator.
float ParticleRandomFloat();
// The next 53-bit real in [0, 1); 0 without a generator.
double ParticleRandomReal();

// lo + trunc(NextReal × (hi - lo + 1)): an integer from lo to hi when
// hi >= lo. The game's own routine; particle scripts reach it as
// "RandomRange".
int RandomRange(MersenneTwister& generator, int lo, int hi);
