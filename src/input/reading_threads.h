// How many threads the readers may use beside the calling one: the
// machine's cores, and the override for tests and measurements.
#pragma once

// PELMORATH_PARSE_WORKERS=N (0 to 64): N threads beside the calling one for
// any file size, 0 the plain reading; -1 when it is unset or not such a number.
int WorkerOverride();

// The machine's cores, asked once (asking reads a file).
unsigned MachineCores();
