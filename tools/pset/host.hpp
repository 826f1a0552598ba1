// What pset learns of the machine it runs on: the CPUs it may use, and how wide its output
// may be.
#pragma once
#include <cstddef>
#include <cstdint>

// The CPUs this process may run on (its affinity, as `taskset` or a container sets it), not
// all the machine's cores: the default of every --jobs, since more runs than CPUs only wait
// for each other.
int32_t usable_cpus();

// The width to fit: COLUMNS when it holds a positive number, else the width of the terminal
// on standard output, else 100 (not a terminal).
size_t output_width();
