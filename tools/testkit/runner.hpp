// Runs one program the way a judge does: in a fresh directory holding its input file, with
// no arguments (or the given ones), and collects its exit, its output file byte for byte,
// what it wrote to standard output and error, and its CPU time and peak memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The limits of a run, and what bears them (runner_mode says which this machine allows).
// With cgroups (v1: memory, pids and cpuacct; v2: memory and pids, as root or in a delegated
// subtree) each run's processes go into groups of their own, made per helper and reused run
// after run: memory is what all of them really use (resident pages, the page cache of what
// they write, kernel memory), killed at the limit by the kernel; CPU time and peak memory are
// those of the whole group; processes and threads are capped. The runner is never in a run's
// groups, so never its victim. Without cgroups, memory is watched from outside (the main
// process's resident size, every 10 ms), processes are capped by RLIMIT_NPROC (which does not
// bind root), the CPU time is that of the processes waited for, and the peak is not measured.
// Output: every file a run leaves, its standard output and error included, counts against
// one cap on their total size and one on their number (RLIMIT_FSIZE holds each file on its
// own). The run's directory is on disk (TMPDIR, else /tmp), so that what it writes is output
// and not memory. The stack is limited to the memory limit, as judges do. At the end of
// every run, or at any limit, all of the run is killed.
//
// An isolated run (where the machine allows it: root) has namespaces of its own (mount, PID,
// network, IPC): it sees the system's programs and libraries read-only, its program's folder
// read-only, a /proc of its own processes and a few devices, and nothing else; only its
// directory is writable, it has no network, it runs as "nobody" without capabilities (without
// cgroups, as an unnamed user of its thread's own, so that RLIMIT_NPROC counts only its
// processes), and it cannot see or signal the runner or pset. Its environment is small and fixed.
struct RunOptions {
    std::vector<std::string> args;           // command-line arguments after the program name
    std::optional<std::string> input;        // bytes of "<letter>.in"; none: no input file
    std::string input_file;                  // or a file copied to "<letter>.in" (not read here)
    bool output_is_directory = false;        // make "<letter>.out" a directory beforehand
    double time_limit = 0;                   // wall-clock seconds; 0: none, or with a CPU limit,
                                             // twice that and a second
    double cpu_limit = 0;                    // CPU seconds (user + system); 0: no limit
    int64_t memory_limit_mib = 1024;         // memory of the run's processes; 0: no limit
    int64_t output_limit_bytes = 0;          // all files written, streams included; 0: 64 MiB
    int32_t file_limit = 0;                  // files and folders it may leave; 0: 64
    int64_t stream_kept_bytes = 0;           // of standard output and error kept; 0: kStreamKept
                                             // when isolated, else the output limit
    int32_t process_limit = 0;               // processes and threads at once; 0: 128
    bool isolated = false;                   // namespaces of its own where the machine allows
                                             // (through the helper), a fixed environment
    int32_t cpu = -1;                        // the one CPU the run may use; -1: the caller's
};

// The wall-clock limit a run is held to: as given, or else twice its CPU limit and a second;
// 0: none.
double wall_limit(const RunOptions& options);

struct RunResult {
    bool exited = false;                     // ended by exit (status is valid)
    int32_t status = -1;                     // exit status
    int32_t signal = 0;                      // the signal that ended it, if any
    bool timed_out = false;                  // killed at the time limit (wall-clock or CPU), or
                                             // its CPU time reached the CPU limit
    bool memory_exceeded = false;            // stopped at the memory limit
    bool output_exceeded = false;            // a file or stream reached the output limit
    bool has_output = false;                 // "<letter>.out" exists as a regular file
    std::string output;                      // its bytes
    std::string out;                         // standard output (its first stream_kept_bytes)
    std::string err;                         // standard error (likewise)
    double cpu_seconds = 0;                  // user + system time of all its processes
    double wall_seconds = 0;
    int64_t peak_kib = -1;                   // peak memory of all its processes; -1: not measured
    std::string failure;                     // set when the run itself could not be made, or
                                             // the runner failed during it
};

// What a run keeps of its standard output and error.
constexpr size_t kStreamKept = 64 << 10;

// What this machine lets the runner do.
struct RunnerMode {
    std::string accounting;                  // "cgroup v1", "cgroup v2" or "none"
    bool isolated = false;                   // runs with isolated set get namespaces
};
// The environment can take abilities away, for tests and comparisons: PSET_RUNNER holds
// words "no-cgroups" and "no-isolation"; PSET_RUNNER_CGROUP2 names the cgroup v2 group below
// which the runs' groups are made (pset sets it for its helpers when it prepared one).
RunnerMode runner_mode();

// One line for a header: how runs are counted and held, and what is not enforced.
std::string describe_runner(const RunnerMode& mode);

// letter names the test file pair ("f" for "f.in" and "f.out"); program is a path.
RunResult run_program_at(const std::string& program, const std::string& letter,
                         const RunOptions& options);

// One run of a batch.
struct RunRequest {
    std::string program, letter;
    RunOptions options;
};

// The runs one after another, each as run_program_at makes it, in one exchange with the
// helper: a caller that runs programs in pairs (stress) saves a round trip a pair.
std::vector<RunResult> run_programs_at(const std::vector<RunRequest>& runs);

// After this call run_program_at forks its runs from helper processes (one per calling
// thread, started fresh from `helper`, the pset_runner program), small and single-threaded,
// that can isolate them; without it, or when a helper cannot be started at all, the caller
// forks them itself. A helper that dies or stops answering during a run (a run that killed
// or stopped it, where runs are not isolated) is killed, what it left is removed, and that
// run alone fails ("the runner ..."): the next runs get a new helper, and no run is ever
// repeated by the caller. Call it before any run.
void run_through_helper(const std::string& helper);

// With a helper, SIGINT, SIGTERM and SIGHUP end the caller cleanly too: its helpers end their
// runs and remove what the runs left, and it then dies of the signal. A helper ends in the
// same way when its caller ends, however it ends (PR_SET_PDEATHSIG).

// The helper's side: reads run requests on standard input and writes their results on
// standard output until the input ends (the main of pset_runner).
int serve_runs();

// A batch as a file that serve_runs reads on its standard input (`pset_runner < FILE`), and
// the file it writes back, for runs made on another machine. A program named by a relative
// path is found from the helper's current directory. read_results gives nothing for a file
// that is missing, cut short or not the answer to `count` runs.
//
// A batch can open with `repeats` runs of a fixed run whose CPU time on this machine (the
// first repeat, a warm-up, left out) was `here`: the helper that serves it then multiplies
// the CPU and wall-clock limits of the runs after them by its own time on those repeats over
// `here` (clamped to 0.1 to 10) and by `margin`, so that a slower machine stops a run where
// this one would, a little later, and a faster one no later.
struct BatchScaling {
    size_t repeats = 0;
    double here = 0;
    double margin = 1;
};
bool write_batch(const std::string& path, const std::vector<RunRequest>& runs, const BatchScaling& scaling = {});

// The CPU time of a batch's fixed runs, the first left out: it warms the caches up (the
// program's pages, the runner's), and is slower by that.
double fixed_runs_cpu(const std::vector<RunResult>& results, size_t repeats);
std::optional<std::vector<RunResult>> read_results(const std::string& path, size_t count);

// The bytes of a file (empty when it cannot be read).
std::string read_file(const std::string& path);

// A one-line description of how a run ended, for messages ("exit 1", "signal 11", "memory
// limit", ...).
std::string describe_end(const RunResult& r);
