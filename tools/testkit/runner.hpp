// Runs one program the way a judge does: in a fresh directory holding its input file, with
// no arguments (or the given ones), and collects its exit, its output file byte for byte,
// what it wrote to standard output and error, and its CPU time and peak memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RunOptions {
    std::vector<std::string> args;           // command-line arguments after the program name
    std::optional<std::string> input;        // bytes of "<letter>.in"; none: no input file
    bool output_is_directory = false;        // make "<letter>.out" a directory beforehand
    double time_limit = 0;                   // wall-clock seconds; 0: no limit
    double cpu_limit = 0;                    // CPU seconds (user + system); 0: no limit
    int64_t memory_limit_mib = 1024;         // peak memory; 0: no limit
    int64_t output_limit_bytes = 0;          // output file and streams; 0: the runner's default
    int32_t process_limit = 0;               // processes of the run at once; 0: the runner's default
};

struct RunResult {
    bool exited = false;                     // ended by exit (status is valid)
    int32_t status = -1;                     // exit status
    int32_t signal = 0;                      // the signal that ended it, if any
    bool timed_out = false;                  // killed at the time limit (wall-clock or CPU)
    bool memory_exceeded = false;            // stopped at the memory limit
    bool output_exceeded = false;            // stopped at the output limit
    bool has_output = false;                 // "<letter>.out" exists as a regular file
    std::string output;                      // its bytes
    std::string out;                         // standard output
    std::string err;                         // standard error
    double cpu_seconds = 0;                  // user + system time of the process
    double wall_seconds = 0;
    int64_t peak_kib = 0;                    // peak resident memory (see run_through_helper)
    std::string failure;                     // set when the run itself could not be made
};

// letter names the test file pair ("f" for "f.in" and "f.out"); program is a path.
RunResult run_program_at(const std::string& program, const std::string& letter,
                         const RunOptions& options);

// Linux counts a child's peak memory from the fork on, so a run forked by a large caller
// shows at least the caller's own anonymous memory. After this call run_program_at forks
// its runs from helper processes instead (one per calling thread, started fresh from
// `helper`, the pset_runner program), whose peaks are the program's own; without it, or
// when a helper cannot be started, the caller forks them itself. Call it before any run.
void run_through_helper(const std::string& helper);

// The helper's side: reads run requests on standard input and writes their results on
// standard output until the input ends (the main of pset_runner).
int serve_runs();

// The bytes of a file (empty when it cannot be read).
std::string read_file(const std::string& path);

// A one-line description of how a run ended, for messages ("exit 1", "signal 11", ...).
std::string describe_end(const RunResult& r);
