// Runs on other machines: batches of runs handed to GNU Parallel, which logs in to each host
// over SSH, copies the programs there once (--basefile) and each batch with its job
// (--transferfile), runs pset_runner on the batch and brings its results back (--return). A
// host that fails a job costs a retry on another (--retries); a batch that comes back without
// a readable result is run on this machine, never judged from what a host left.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runner.hpp"

struct HostsOptions {
    std::string file;                        // GNU Parallel's --sshloginfile ("N/host", ":" here)
    std::string ssh = "ssh";                 // the command that logs in (--ssh)
    std::string joblog;                      // GNU Parallel's job log; empty: in a folder of its own
    std::string runner;                      // pset_runner of this machine, copied to each host
};

// A host that ran batches, and how much longer its runs took than this machine's on the same
// fixed runs: its times are divided by `ratio`.
struct HostSpeed {
    std::string host;
    double ratio = 1;
    size_t batches = 0;
};

struct HostsReport {
    std::string joblog;                      // where the job log is
    std::vector<HostSpeed> hosts;
    size_t batches = 0;
    size_t run_here = 0;                     // batches that came back without a result
    size_t stopped_here = 0;                 // runs a host stopped before this machine would, made again here
    size_t unstarted_here = 0;               // runs that could not start on their host, made again here
    std::string failure;                     // why no host could be used, or ""
};

// The job slots of a GNU Parallel host file ("N/host" lines; a line without N counts as the
// CPUs of this machine), at least 1.
size_t host_slots(const std::string& file);

// Runs 0..runs-1 dealt into batches in turn, a few batches per slot: each batch pays one
// job's cost (a login, two transfers) and a few batches a slot keep the hosts busy to the
// end. Nothing tells a run's cost before it is made, and a test's runs (the callers list
// them together, the large tests first) are where the slow ones gather, so each of a test's
// runs goes to another batch, and every batch gets its share of the large tests.
std::vector<std::vector<size_t>> batches_of(size_t runs, size_t slots);

// Makes `runs` on the hosts, batch by batch, into `results` (as many as runs). Every batch
// opens with repeats of a fixed run (`pset_runner --calibrate`), made here first as well:
// the ratio of the two times is the host's speed. `progress(done, total)`
// counts the runs whose batch came back.
HostsReport run_on_hosts(const std::vector<RunRequest>& runs, const std::vector<std::vector<size_t>>& batches,
                         const HostsOptions& options, std::vector<RunResult>& results,
                         const std::function<void(size_t, size_t)>& progress = {});

// The one way the commands hand runs to the hosts: `runs` dealt into batches for the hosts
// file's slots, made there, and what the hosts did added to `total` (when given). The
// results come back in the order of `runs`.
std::vector<RunResult> run_all_on_hosts(const std::vector<RunRequest>& runs, const HostsOptions& options,
                                        HostsReport* total, const std::function<void(size_t, size_t)>& progress = {});

// `part` added to `total`: the batches counted, each host's ratio the mean of the two,
// weighted by their batches.
void add_report(HostsReport& total, const HostsReport& part);

// The checks of --hosts, --ssh and --joblog, the same for every command that takes them:
// the hosts file is there, the paths are absolute (the runs start in other folders), the job
// log starts empty (in a folder of its own when none is given, so that every use of the
// hosts by one command adds to the same log), and pset_runner is found in one of `folders`.
// Returns why the hosts cannot be used, or "".
std::string settle_hosts(HostsOptions& options, const std::vector<std::string>& folders);

// How a host's times were made this machine's: "times of 2 hosts, each scaled by its ratio
// to this machine: h1 1.02, h2 0.97" (and the batches that ran here), or "" when no host ran
// a batch and none ran here.
std::string scaling_text(const HostsReport& report);
