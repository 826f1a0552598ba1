// pset_runner: the helper behind run_through_helper (runner.hpp). A small process of its
// own, started fresh, that forks the runs it is asked for, so that their peak memory is
// theirs and not that of the process that asked.
#include "runner.hpp"

int main() { return serve_runs(); }
