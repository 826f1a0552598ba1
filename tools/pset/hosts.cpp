#include "hosts.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fmt/format.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host.hpp"
#include "layout.hpp"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBatchesPerSlot = 4;        // a job costs ~0.4 s over SSH: few, but enough to balance
constexpr size_t kCalibrationRepeats = 3;    // the fixed run's repeats that open a batch, a warm-up first

std::string trimmed(const std::string& line) {
    const size_t from = line.find_first_not_of(" \t\r");
    if (from == std::string::npos) return "";
    return line.substr(from, line.find_last_not_of(" \t\r") - from + 1);
}

// The folder of one use of the hosts: the programs ("p"), the batches and their results
// ("b"), GNU Parallel's messages. Its name is also its path below each host's login folder.
struct Work {
    std::string path, name;
    Work() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pset-hosts.XXXXXX";
        if (!mkdtemp(templ.data())) return;
        path = templ;
        name = fs::path(path).filename().string();
        std::error_code ec;
        fs::create_directory(path + "/p", ec);
        fs::create_directory(path + "/b", ec);
    }
    std::string at(const std::string& relative) const { return name + "/" + relative; }
};

// The programs of the runs copied into the work folder, each request naming its copy. The
// copies are numbered, the runner first: no name of the bin folder reaches a host's shell.
std::vector<std::string> copy_programs(const Work& work, std::vector<RunRequest>& requests,
                                       const std::string& runner) {
    std::map<std::string, std::string> copies;   // local path -> path from the work folder's parent
    std::vector<std::string> files;
    bool copied = true;
    auto copy = [&](const std::string& from) {
        auto [at, added] = copies.emplace(from, "");
        if (!added) return at->second;
        const std::string name = std::to_string(files.size());
        std::error_code ec;
        if (!fs::copy_file(from, work.path + "/p/" + name, fs::copy_options::overwrite_existing, ec)) copied = false;
        at->second = work.at("p/" + name);
        files.push_back(at->second);
        return at->second;
    };
    copy(runner);
    for (RunRequest& r : requests) r.program = copy(r.program);
    if (!copied) files.clear();              // a program missing there would pass for a crash
    return files;
}

// GNU Parallel, from the work folder's parent, with its messages in the work folder (its
// standard output in `out`, else there too); waits for it, calling tick() now and then.
// Returns its exit status, or -1 when it could not start.
int run_parallel(const Work& work, const std::vector<std::string>& args, const std::function<void()>& tick,
                 const std::string& out_file = "") {
    std::vector<char*> argv;
    std::vector<std::string> owned = args;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string parent = fs::path(work.path).parent_path().string(), log = work.path + "/parallel.log";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY), err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int out = out_file.empty() ? err : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(parent.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::signal(SIGPIPE, SIG_DFL);       // ignored by the run helper's caller
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (tick) tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// The lines of the hosts file whose hosts answer a login, in the work folder ("hosts"), or ""
// when GNU Parallel cannot be run. GNU Parallel drops the others itself (--filter-hosts), but
// then runs as many jobs as it likes on the rest, whatever their "N/" says: it filters here,
// in a round of its own, and the runs go to the hosts that are left.
std::string live_hosts(const Work& work, const HostsOptions& options) {
    const std::string answers = work.path + "/answers", kept = work.path + "/hosts";
    if (run_parallel(work, {"parallel", "--ssh", options.ssh, "--sshloginfile", options.file, "--filter-hosts",
                            "--nonall", "--tag", "echo", "ok"},
                     {}, answers) < 0)
        return "";
    std::vector<std::string> live;
    std::ifstream in(answers);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 3 && line.compare(line.size() - 3, 3, "\tok") == 0) live.push_back(line.substr(0, line.size() - 3));
    std::ifstream hosts(options.file);
    std::ofstream out(kept);
    for (std::string line; std::getline(hosts, line);) {
        const std::string host = trimmed(line);
        const size_t slash = host.find('/');
        const bool counted = slash != std::string::npos && slash > 0 &&
                             host.find_first_not_of("0123456789") == slash;
        const std::string login = counted ? host.substr(slash + 1) : host;
        if (!login.empty() && login[0] != '#' && std::find(live.begin(), live.end(), login) != live.end())
            out << host << "\n";
    }
    return kept;
}

// GNU Parallel's command line for the batches listed in the work folder: the programs copied
// to each host once, a batch with its job, pset_runner (the first program) on it there.
std::vector<std::string> batches_command(const Work& work, const std::string& ssh, const std::string& hosts,
                                         const std::string& joblog, const std::vector<std::string>& programs) {
    std::vector<std::string> args = {"parallel", "--ssh", ssh, "--sshloginfile", hosts, "--retries", "3",
                                     "--joblog", fs::absolute(joblog).string(), "--transferfile", "{}",
                                     "--return", "{.}.res", "--cleanup", "-a", work.path + "/batches"};
    for (const std::string& p : programs) args.insert(args.end(), {"--basefile", p});
    args.push_back(programs.front() + " < {} > {.}.res");
    return args;
}

// The host that ran each job, by its sequence number, from the job log (the last attempt
// that ended with exit 0).
std::map<size_t, std::string> hosts_of_jobs(const std::string& joblog) {
    std::map<size_t, std::string> hosts;
    std::ifstream in(joblog);
    std::string line;
    std::getline(in, line);                  // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string f; std::getline(columns, f, '\t');) fields.push_back(f);
        if (fields.size() < 9 || trimmed(fields[6]) != "0" || trimmed(fields[7]) != "0") continue;
        char* end = nullptr;
        const unsigned long long seq = std::strtoull(fields[0].c_str(), &end, 10);
        if (*end == '\0' && seq > 0) hosts[static_cast<size_t>(seq)] = fields[1];
    }
    return hosts;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A host's times as this machine's: divided by its ratio. A run that was not stopped there
// but whose time here would reach its CPU limit counts as stopped, as it would have been here.
void scale(RunResult& r, double ratio, const RunOptions& options) {
    r.cpu_seconds /= ratio;
    r.wall_seconds /= ratio;
    if (options.cpu_limit > 0 && r.cpu_seconds >= options.cpu_limit) r.timed_out = true;
}

// A host's limits are this machine's times its batch's own ratio (the host measures it on the
// fixed runs that open the batch, before the work), and a margin: the batch's ratio and the
// host's median differ a little, and a run that the host stops early must be made again here.
constexpr double kHostMargin = 1.1;

// A run stopped on its host before its time, scaled to this machine's, reached a limit here:
// its batch measured the host faster than the host's median, and its limits were too tight.
bool stopped_early(const RunResult& r, const RunOptions& o) {
    const double wall = wall_limit(o);
    return r.timed_out && (o.cpu_limit <= 0 || r.cpu_seconds < o.cpu_limit) && (wall <= 0 || r.wall_seconds < wall);
}

// The fixed run that opens every batch, its repeats (the first a warm-up), and their time
// here: pset_runner's own fixed work (`--calibrate`), copied to every host as the runner is.
struct Calibration {
    RunRequest run;
    size_t repeats = kCalibrationRepeats;
    double here = 1e-6;
    bool ran = false;                        // every repeat here ended with exit 0
};

// The fixed runs that open a batch's results all ended with exit 0: a time of a run that
// failed (one that could not start takes a millisecond) is no measure of its machine.
bool fixed_runs_ended(const std::vector<RunResult>& results, size_t repeats) {
    if (results.size() < repeats) return false;
    return std::all_of(results.begin(), results.begin() + static_cast<ptrdiff_t>(repeats), [](const RunResult& r) {
        return r.failure.empty() && r.exited && r.status == 0 && !r.timed_out && !r.memory_exceeded && !r.output_exceeded;
    });
}

Calibration calibrate(const std::string& runner) {
    RunOptions o;
    o.args = {"--calibrate"};
    o.cpu_limit = 10;
    o.memory_limit_mib = 64;
    Calibration c{{runner, "calibration", o}};
    const std::vector<RunResult> made = run_programs_at(std::vector<RunRequest>(c.repeats, c.run));
    c.here = std::max(fixed_runs_cpu(made, c.repeats), 1e-6);
    c.ran = fixed_runs_ended(made, c.repeats);
    return c;
}

// Each batch as a file "b/<i>.req" of the work folder, listed in "batches", the fixed runs
// first; returns the programs copied (the runner first), none when a copy failed.
std::vector<std::string> write_batches(const Work& work, const std::vector<RunRequest>& runs,
                                       const std::vector<std::vector<size_t>>& batches, const Calibration& fixed,
                                       const std::string& runner) {
    std::vector<RunRequest> requests(fixed.repeats, fixed.run);
    requests.insert(requests.end(), runs.begin(), runs.end());
    const std::vector<std::string> programs = copy_programs(work, requests, runner);
    std::ofstream list(work.path + "/batches");
    for (size_t b = 0; b < batches.size(); ++b) {
        std::vector<RunRequest> batch(requests.begin(), requests.begin() + static_cast<ptrdiff_t>(fixed.repeats));
        for (const size_t i : batches[b]) batch.push_back(requests[fixed.repeats + i]);
        write_batch(work.path + "/b/" + std::to_string(b) + ".req", batch, {fixed.repeats, fixed.here, kHostMargin});
        list << work.at("b/" + std::to_string(b) + ".req") << "\n";
    }
    return programs;
}

// A run that ended with exit 127 having written nothing: the status with which a run that
// could not start on its host ends (its program could not be executed there, or the runner's
// preparation of it failed), not an answer of the program's. Made again here, a program
// that does end so by itself gets the same verdict.
bool not_started(const RunResult& r) {
    return r.failure.empty() && r.exited && r.status == 127 && r.err.empty() && r.out.empty() && !r.has_output;
}

// Each batch's results from its file, made here where a host gave none or its fixed runs
// failed; each host's ratio from its fixed runs, and its times scaled by it.
void collect(const Work& work, const std::vector<RunRequest>& runs, const std::vector<std::vector<size_t>>& batches,
             const Calibration& fixed, HostsReport& report, std::vector<RunResult>& results) {
    const std::map<size_t, std::string> host_of = hosts_of_jobs(work.path + "/joblog.part");
    std::map<std::string, std::vector<double>> ratios;
    std::vector<std::string> ran_on(batches.size());
    auto make_here = [&](const std::vector<size_t>& which) {
        std::vector<RunRequest> again;
        for (const size_t i : which) again.push_back(runs[i]);
        const std::vector<RunResult> made = run_programs_at(again);
        for (size_t k = 0; k < which.size(); ++k) results[which[k]] = made[k];
    };
    for (size_t b = 0; b < batches.size(); ++b) {
        std::optional<std::vector<RunResult>> got =
            read_results(work.path + "/b/" + std::to_string(b) + ".res", fixed.repeats + batches[b].size());
        const auto host = host_of.find(b + 1);
        if (!got || host == host_of.end() || !fixed_runs_ended(*got, fixed.repeats)) {
            make_here(batches[b]);
            ++report.run_here;
            continue;
        }
        ran_on[b] = host->second;
        ratios[host->second].push_back(std::max(fixed_runs_cpu(*got, fixed.repeats), 1e-6) / fixed.here);
        for (size_t k = 0; k < batches[b].size(); ++k) results[batches[b][k]] = std::move((*got)[fixed.repeats + k]);
    }
    std::map<std::string, double> ratio;
    for (const auto& [host, values] : ratios) {
        ratio[host] = median(values);
        report.hosts.push_back({host, ratio[host], values.size()});
    }
    std::vector<size_t> stopped, unstarted;
    for (size_t b = 0; b < batches.size(); ++b)
        if (!ran_on[b].empty())
            for (const size_t i : batches[b]) {
                if (not_started(results[i])) {
                    unstarted.push_back(i);
                    continue;
                }
                scale(results[i], ratio[ran_on[b]], runs[i].options);
                if (stopped_early(results[i], runs[i].options)) stopped.push_back(i);
            }
    make_here(stopped);
    make_here(unstarted);
    report.stopped_here = stopped.size();
    report.unstarted_here = unstarted.size();
}

// The job log of this use of the hosts added to `joblog`: all of it when that is empty (or
// not there yet), else its rows without the column names.
void keep_joblog(const std::string& part, const std::string& joblog) {
    std::ifstream in(part);
    std::error_code ec;
    const bool fresh = !fs::exists(joblog, ec) || fs::file_size(joblog, ec) == 0;
    std::ofstream out(joblog, std::ios::app);
    std::string line;
    for (bool first = true; std::getline(in, line); first = false)
        if (!first || fresh) out << line << "\n";
}

}  // namespace

size_t host_slots(const std::string& file) {
    std::ifstream in(file);
    size_t slots = 0;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t slash = line.find('/');
        char* end = nullptr;
        const unsigned long long n = slash == std::string::npos ? 0 : std::strtoull(line.c_str(), &end, 10);
        slots += n > 0 && n < 100000 && end == line.c_str() + slash ? static_cast<size_t>(n)
                                                                    : static_cast<size_t>(usable_cpus());
    }
    return std::max<size_t>(slots, 1);
}

std::vector<std::vector<size_t>> batches_of(size_t runs, size_t slots) {
    const size_t count = std::min(runs, std::max<size_t>(slots, 1) * kBatchesPerSlot);
    std::vector<std::vector<size_t>> batches(count);
    for (size_t i = 0; i < runs; ++i) batches[i % count].push_back(i);
    return batches;
}

HostsReport run_on_hosts(const std::vector<RunRequest>& runs, const std::vector<std::vector<size_t>>& batches,
                         const HostsOptions& options, std::vector<RunResult>& results,
                         const std::function<void(size_t, size_t)>& progress) {
    HostsReport report;
    report.batches = batches.size();
    results.assign(runs.size(), RunResult{});
    if (runs.empty()) return report;
    const Work work;
    if (work.path.empty()) {
        report.failure = "cannot create a work folder";
        return report;
    }
    report.joblog = options.joblog.empty() ? work.path + "/joblog" : options.joblog;
    const Calibration fixed = calibrate(options.runner);
    const std::vector<std::string> programs = write_batches(work, runs, batches, fixed, options.runner);

    const std::string hosts = programs.empty() || !fixed.ran ? "" : live_hosts(work, options);
    auto done_runs = [&] {
        size_t done = 0;
        std::error_code ec;
        for (size_t b = 0; b < batches.size(); ++b)
            if (fs::exists(work.path + "/b/" + std::to_string(b) + ".res", ec)) done += batches[b].size();
        return done;
    };
    std::error_code ec;
    if (!fixed.ran) report.failure = "the fixed run (" + options.runner + " --calibrate) fails on this machine";
    else if (programs.empty()) report.failure = "cannot copy the programs into " + work.path;
    else if (hosts.empty()) report.failure = "cannot run GNU Parallel (parallel)";
    else if (fs::file_size(hosts, ec) == 0) report.failure = "no host of " + options.file + " answers";
    else
        run_parallel(work, batches_command(work, options.ssh, hosts, work.path + "/joblog.part", programs), [&] {
            if (progress) progress(done_runs(), runs.size());
        });

    collect(work, runs, batches, fixed, report, results);
    keep_joblog(work.path + "/joblog.part", report.joblog);
    if (progress) progress(runs.size(), runs.size());
    fs::remove_all(work.path, ec);          // the job log is kept where the report says
    return report;
}

std::vector<RunResult> run_all_on_hosts(const std::vector<RunRequest>& runs, const HostsOptions& options,
                                        HostsReport* total, const std::function<void(size_t, size_t)>& progress) {
    std::vector<RunResult> results;
    const HostsReport report = run_on_hosts(runs, batches_of(runs.size(), host_slots(options.file)), options, results, progress);
    if (total) add_report(*total, report);
    return results;
}

void add_report(HostsReport& total, const HostsReport& part) {
    if (total.joblog.empty()) total.joblog = part.joblog;
    total.batches += part.batches;
    total.run_here += part.run_here;
    total.stopped_here += part.stopped_here;
    total.unstarted_here += part.unstarted_here;
    if (total.failure.empty()) total.failure = part.failure;
    for (const HostSpeed& h : part.hosts) {
        auto at = std::find_if(total.hosts.begin(), total.hosts.end(), [&](const HostSpeed& t) { return t.host == h.host; });
        if (at == total.hosts.end()) {
            total.hosts.push_back(h);
            continue;
        }
        const double weight = static_cast<double>(at->batches + h.batches);
        at->ratio = weight > 0 ? (at->ratio * static_cast<double>(at->batches) + h.ratio * static_cast<double>(h.batches)) / weight
                               : h.ratio;
        at->batches += h.batches;
    }
    std::sort(total.hosts.begin(), total.hosts.end(), [](const HostSpeed& a, const HostSpeed& b) { return a.host < b.host; });
}

std::string settle_hosts(HostsOptions& options, const std::vector<std::string>& folders) {
    std::error_code ec;
    const std::string given = options.file;
    options.file = fs::absolute(options.file, ec).lexically_normal().string();
    if (!fs::is_regular_file(options.file, ec)) return "no hosts file " + given;
    // A command that names a file of this folder ("./my-ssh") means that file; a bare name
    // is looked up on PATH by GNU Parallel.
    if (options.ssh.find('/') != std::string::npos && fs::exists(options.ssh, ec))
        options.ssh = fs::absolute(options.ssh, ec).lexically_normal().string();
    if (options.joblog.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pset-joblog.XXXXXX";
        if (!mkdtemp(folder.data())) return "cannot make a folder for the job log";
        options.joblog = folder + "/joblog";
    }
    options.joblog = fs::absolute(options.joblog, ec).lexically_normal().string();
    if (!std::ofstream(options.joblog, std::ios::trunc)) return "cannot write the job log " + options.joblog;
    options.runner.clear();
    for (const std::string& folder : folders)
        if (options.runner.empty() && fs::is_regular_file(fs::path(folder) / "pset_runner", ec))
            options.runner = (fs::path(folder) / "pset_runner").string();
    if (options.runner.empty()) return "--hosts needs pset_runner in " + (folders.empty() ? "" : folders.front());
    return "";
}

std::string scaling_text(const HostsReport& report) {
    std::string text;
    if (!report.hosts.empty()) {
        std::string list;
        for (const HostSpeed& h : report.hosts) list += (list.empty() ? "" : ", ") + printable(h.host) + " " + fmt::format("{:.2f}", h.ratio);
        text = report.hosts.size() == 1 ? "times of 1 host, scaled by its ratio to this machine: " + list
                                        : "times of " + std::to_string(report.hosts.size()) +
                                              " hosts, each scaled by its ratio to this machine: " + list;
    }
    if (report.run_here > 0)
        text += (text.empty() ? "" : "; ") + std::to_string(report.run_here) + " of " + std::to_string(report.batches) +
                " batches made on this machine";
    return text;
}
