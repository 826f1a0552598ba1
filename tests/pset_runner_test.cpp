// The runner against hostile runs (tests/fixtures): a run that kills or stops its parent,
// children that compute while their parent waits, floods of files, and a run that reaches
// for the answers, the repository and the network. Each is run the way pset runs it, and
// where the machine's abilities change the outcome (cgroups, namespaces), in each mode that
// the environment can select (PSET_RUNNER), each in a pset process of its own.
#include "harness.hpp"

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A fake problem X whose reference is x_sum, beside the given solutions (each expected
// right), in a folder of its own: copies of the fixtures under the given names, one test
// "1 2\n", and a folder for the run directories.
struct FakeSet {
    TempDir dir;
    fs::path bin = dir.path / "bin", tmp = dir.path / "tmp";
    std::string solutions;
    // names: solution name -> fixture it is a copy of.
    using Names = std::map<std::string, std::string>;
    explicit FakeSet(const Names& names, const std::string& test = "1 2\n") {
        fs::create_directories(bin);
        fs::create_directories(tmp);
        fs::copy_file(fixture("x_sum"), bin / "x_sum");
        std::string list;
        for (const auto& [name, source] : names) {
            fs::copy_file(fixture(source), bin / name);
            list += std::string(list.empty() ? "" : ", ") + R"({"name": ")" + name + R"(", "expect": ["right"]})";
        }
        solutions = dir.write("problems.json", R"({"expectations": {"right": {"means": "always right", "permitted": ["right"]}},
            "problems": [{"letter": "X", "folder": "fake", "reference": "x_sum", "solutions": [)" + list + "]}]}");
        dir.write("tests/t.in", test);
    }
    // `pset run X --json` with the environment changed first ("NAME=value"), as root or,
    // with `as_nobody`, as the user nobody.
    json run(const std::vector<std::string>& environment, double time_limit = 0.5, bool as_nobody = false) const {
        RunOptions options;
        options.args = environment;
        options.args.push_back("TMPDIR=" + tmp.string());
        if (as_nobody) {
            fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                          fs::perms::group_read | fs::perms::others_read);
            fs::permissions(tmp, fs::perms::all);
            options.args.insert(options.args.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        options.args.insert(options.args.end(),
                            {program_path("pset"), "run", "X", "--solutions", solutions, "--bin", bin.string(),
                             "--tests", (dir.path / "tests").string(), "--time-limit", std::to_string(time_limit),
                             "--jobs", "1", "--json"});
        options.time_limit = kTestTimeLimit;
        const RunResult r = run_program_at("/usr/bin/env", "x", options);
        EXPECT_TRUE(r.exited && r.status <= 1) << describe_end(r) << r.err;
        return r.exited && r.status <= 1 ? json::parse(r.out) : json();
    }
    // The runs of solution `name` on test t.
    static json cell(const json& root, const std::string& name) {
        for (const json& s : root["problems"][0]["solutions"])
            if (s["name"] == name) return s["runs"][0];
        return json();
    }
    // No process of the bin folder runs, no run directory is left.
    void expect_nothing_left() const {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
            const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
            EXPECT_TRUE(ec || exe.parent_path() != bin) << "left running: " << exe;
        }
        EXPECT_TRUE(fs::is_empty(tmp, ec)) << "run directories left in " << tmp;
    }
};

// The cgroups made for runs (named "pset.<pid>..."): all of them, or only those whose
// process is gone.
std::vector<std::string> run_groups(bool orphaned_only) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const char* controller : {"memory", "pids", "cpuacct", "unified"}) {
        std::ifstream in("/proc/self/cgroup");
        for (std::string line; std::getline(in, line);) {
            const size_t a = line.find(':'), b = line.find(':', a + 1);
            const std::string names = line.substr(a + 1, b - a - 1);
            if (names != controller && !(names.empty() && std::string(controller) == "unified")) continue;
            const fs::path dir = fs::path("/sys/fs/cgroup") / controller / fs::path(line.substr(b + 1)).relative_path();
            for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("pset.", 0) != 0) continue;
                const pid_t owner = std::atoi(name.c_str() + 5);
                const bool orphaned = owner > 0 && kill(owner, 0) != 0 && errno == ESRCH;
                if (!orphaned_only || orphaned) found.push_back(e.path().string());
            }
        }
    }
    return found;
}

// ---- A run cannot take the runner or pset with it ------------------------------------------

// x_parent kills its parent (or, named "x_stops", stops it). Isolated, its parent is the
// init of its own PID namespace, which it cannot signal: it answers. Not isolated, it takes
// the helper: that run alone fails, as the runner's, and every other run is judged. A user
// other than root gets the isolation of a user namespace, where the machine allows them.
TEST(RunnerFaults, ARunThatKillsOrStopsItsParentCostsOnlyItself) {
    const FakeSet set({{"x_kills", "x_parent"}, {"x_stops", "x_parent"}, {"x_sum_spaced", "x_sum_spaced"}});
    // Every group there before is another's (its pid may be reused by a process that ends
    // during the test, so whether it is orphaned now says nothing).
    const std::vector<std::string> before = run_groups(false);
    for (const std::string mode : {"", "no-isolation"}) {
        SCOPED_TRACE("PSET_RUNNER=" + mode);
        const json root = set.run({"PSET_RUNNER=" + mode});
        const bool isolated = root["runner"]["isolated"].get<bool>();
        EXPECT_EQ(isolated, mode.empty() && geteuid() == 0);
        EXPECT_EQ(FakeSet::cell(root, "x_kills")["end"], isolated ? "exit 0" : "not run: the runner died during the run");
        EXPECT_EQ(FakeSet::cell(root, "x_stops")["end"],
                  isolated ? "exit 0" : "not run: the runner stopped answering during the run");
        EXPECT_EQ(FakeSet::cell(root, "x_sum")["verdict"], "right");
        EXPECT_EQ(FakeSet::cell(root, "x_sum_spaced")["verdict"], "right");
        set.expect_nothing_left();
        if (mode.empty() && geteuid() == 0) {
            const json nobody = set.run({}, 0.5, true);
            if (nobody["runner"]["isolated"].get<bool>()) {
                EXPECT_EQ(FakeSet::cell(nobody, "x_kills")["end"], "exit 0");
                EXPECT_EQ(FakeSet::cell(nobody, "x_stops")["end"], "exit 0");
            }
            EXPECT_EQ(FakeSet::cell(nobody, "x_sum_spaced")["verdict"], "right");
        }
        // Another test's runner that a run killed leaves its groups until its caller removes
        // them, a moment later: only groups that stay are this test's leftovers.
        std::vector<std::string> left;
        for (int round = 0; round < 50; ++round) {
            left.clear();
            for (const std::string& g : run_groups(true))
                if (std::find(before.begin(), before.end(), g) == before.end()) left.push_back(g);
            if (left.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// ---- Every process of a run counts --------------------------------------------------------

// Three children compute 0.4 s each while their parent waits on a pipe: 1.2 s in every mode.
TEST(RunnerCounts, TheCpuTimeOfEveryProcess) {
    const FakeSet set(FakeSet::Names{{"x_children", "x_children"}});
    for (const std::string mode : {"", "no-cgroups", "no-cgroups,no-isolation"}) {
        SCOPED_TRACE("PSET_RUNNER=" + mode);
        const json cell = FakeSet::cell(set.run({"PSET_RUNNER=" + mode}, 20), "x_children");
        EXPECT_EQ(cell["end"], "exit 0");
        EXPECT_GE(cell["cpu_seconds"].get<double>(), 1.2);
        set.expect_nothing_left();
    }
}

// Where RLIMIT_NPROC caps a run's processes (no cgroups), the kernel counts every process of
// the run's user: a run does not share its user with the machine. With 130 processes of
// nobody's elsewhere (more than a run may have), every run still starts, in every mode.
TEST(RunnerCounts, ProcessesOfOthersDoNotCount) {
    if (geteuid() != 0) GTEST_SKIP() << "runs become another user only when root runs them";
    std::vector<pid_t> others;
    for (int i = 0; i < 130; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) == 0 && setuid(65534) == 0) pause();
            _exit(0);
        }
        if (pid > 0) others.push_back(pid);
    }
    const FakeSet set(FakeSet::Names{{"x_sum_spaced", "x_sum_spaced"}});
    for (const std::string mode : {"", "no-cgroups"}) {
        SCOPED_TRACE("PSET_RUNNER=" + mode);
        const json out = set.run({"PSET_RUNNER=" + mode});
        EXPECT_EQ(FakeSet::cell(out, "x_sum_spaced")["verdict"], "right") << out.dump();
    }
    for (const pid_t pid : others) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// A program that touches 20 MiB shows about 20 MiB, whatever the same helper ran before;
// without cgroups the peak is not measured, and the matrix says so.
TEST(RunnerCounts, APeakIsTheProgramsOwn) {
    run_through_helper(program_path("pset_runner"));
    if (runner_mode().accounting == "none") GTEST_SKIP() << "no cgroups here";
    RunOptions options;
    options.time_limit = kTestTimeLimit;
    options.isolated = true;
    const RunResult first = run_program_at(fixture("x_touch"), "x", options);
    EXPECT_EQ(first.output, "0\n");
    EXPECT_GE(first.peak_kib, 20 * 1024);
    EXPECT_LE(first.peak_kib, 24 * 1024);
    RunOptions flood = options;
    flood.args = {"stdout"};
    flood.time_limit = 5;
    run_program_at(fixture("x_memory"), "x", options);
    run_program_at(fixture("x_flood"), "x", flood);
    const RunResult again = run_program_at(fixture("x_touch"), "x", options);
    EXPECT_NEAR(static_cast<double>(again.peak_kib), static_cast<double>(first.peak_kib), 1024.0);

    const FakeSet set(FakeSet::Names{{"x_touch", "x_touch"}});
    const json root = set.run({"PSET_RUNNER=no-cgroups"});
    EXPECT_EQ(FakeSet::cell(root, "x_touch")["peak_kib"], -1);
    EXPECT_EQ(root["runner"]["accounting"], "none");
}

// Problem A's samples alone and after the other problems' (one job: one helper runs all):
// each run's peak within 1 MiB. A sanitized program's run holds several MiB of shadow and
// allocator pages, and what the kernel reclaims of earlier runs' pages while it runs moves
// its peak by about as much again: there the bound is 4 MiB.
TEST(RunnerCounts, APeakDoesNotDependOnWhatRanBefore) {
    const double bound = kSanitized ? 4096.0 : 1024.0;
    const auto peaks = [](const std::vector<std::string>& problems) {
        std::vector<std::string> args{"run"};
        args.insert(args.end(), problems.begin(), problems.end());
        args.insert(args.end(), {"--tests", "samples", "--jobs", "1", "--json"});
        const RunResult r = run_pset(args);
        EXPECT_TRUE(r.exited && r.status <= 1) << describe_end(r) << r.err;
        std::map<std::string, int64_t> found;
        const json root = json::parse(r.out);
        for (const json& p : root["problems"])
            if (p["letter"] == "A")
                for (const json& s : p["solutions"])
                    for (const json& run : s["runs"]) found[s["name"].get<std::string>() + " on " + run["test"].get<std::string>()] = run["peak_kib"];
        return found;
    };
    const std::map<std::string, int64_t> alone = peaks({"a"}), after = peaks({"c", "d", "g", "h", "f", "a"});
    ASSERT_EQ(alone.size(), after.size());
    ASSERT_FALSE(alone.empty());
    for (const auto& [run, kib] : alone) {
        if (kib < 0) GTEST_SKIP() << "peaks not measured here";
        EXPECT_NEAR(static_cast<double>(after.at(run)), static_cast<double>(kib), bound) << run;
    }
}

// ---- Output is output ---------------------------------------------------------------------

// Files count against the output cap, all together and by number, not against memory: a
// flood under a memory limit of 32 MiB is stopped at the output limit of 64 MiB.
TEST(RunnerOutput, FilesCountAsOutputNotMemory) {
    run_through_helper(program_path("pset_runner"));
    for (const char* how : {"", "files", "many", "stdout"}) {
        SCOPED_TRACE(how);
        RunOptions flood;
        flood.time_limit = 20;
        flood.memory_limit_mib = 32;
        flood.isolated = true;
        if (*how) flood.args = {how};
        const RunResult r = run_program_at(fixture("x_flood"), "x", flood);
        EXPECT_EQ(describe_end(r), "output limit");
        EXPECT_LE(r.out.size(), kStreamKept);
    }
    RunOptions few;
    few.time_limit = 20;
    few.file_limit = 5;
    few.output_limit_bytes = int64_t{1} << 40;
    few.args = {"many"};
    EXPECT_EQ(describe_end(run_program_at(fixture("x_flood"), "x", few)), "output limit");
}

// An isolated run gets a small fixed environment (the sanitizers' options kept) and a stack
// as large as its memory limit.
TEST(RunnerOutput, FixedStackAndEnvironment) {
    run_through_helper(program_path("pset_runner"));
    setenv("PSET_SECRET", "answers", 1);
    RunOptions options;
    options.time_limit = kTestTimeLimit;
    options.memory_limit_mib = 256;
    options.isolated = true;
    const RunResult r = run_program_at(fixture("x_env"), "x", options);
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (line.find("SAN_OPTIONS=") == std::string::npos)
            lines.push_back(line.find('=') == std::string::npos ? line : line.substr(0, line.find('=') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"PATH=", "LANG=", "HOME=", "stack 256"})) << r.output;
    EXPECT_THAT(r.output, HasSubstr("PATH=/usr/bin:/bin\nLANG=C\n"));
    unsetenv("PSET_SECRET");
}

// ---- Isolation ----------------------------------------------------------------------------

// A listener on 127.0.0.1 (its port, or -1).
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = -1;
    Listener() {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            port = ntohs(at.sin_port);
    }
    ~Listener() { close(fd); }
};

// What x_snoop reached: reading an answer and pset's command line, writing into the
// repository, /tmp and $HOME, a connection to a loopback listener. Isolated, nothing; not
// isolated, all of it (the fixture works).
TEST(Isolation, ARunReachesNothingButItsDirectory) {
    run_through_helper(program_path("pset_runner"));
    if (!runner_mode().isolated) GTEST_SKIP() << "runs cannot be isolated here";
    const TempDir data;
    const std::string answer = data.write("secret.ans", "42\n");
    const Listener listener;
    ASSERT_GT(listener.port, 0);
    const std::string tag = "x_snoop." + std::to_string(getpid());
    const char* home = std::getenv("HOME");
    const std::vector<std::string> written = {std::string(PSET_SOURCE_DIR) + "/" + tag, "/tmp/" + tag,
                                              std::string(home ? home : "/root") + "/" + tag};
    RunOptions options;
    options.time_limit = kTestTimeLimit;
    options.args = {"read", answer, "read", "/proc/" + std::to_string(getpid()) + "/cmdline"};
    for (const std::string& w : written) options.args.insert(options.args.end(), {"write", w});
    options.args.insert(options.args.end(), {"connect", std::to_string(listener.port)});
    for (const bool isolated : {true, false}) {
        SCOPED_TRACE(isolated ? "isolated" : "not isolated");
        options.isolated = isolated;
        const RunResult r = run_program_at(fixture("x_snoop"), "x", options);
        std::string want;
        for (size_t i = 0; i + 1 < options.args.size(); i += 2)
            want += options.args[i] + " " + options.args[i + 1] + (isolated ? ": failed\n" : ": done\n");
        EXPECT_EQ(r.output, want);
        for (const std::string& w : written) {
            EXPECT_EQ(fs::exists(w), !isolated) << w;
            fs::remove(w);
        }
    }
}

// ---- The fixed run that takes a host's measure -------------------------------------------

// `pset_runner --calibrate` computes the same checksum every time, writes nothing else and
// uses the processor (its CPU time is what makes a host's ratio); any other argument is refused.
TEST(RunnerCalibration, AFixedComputation) {
    RunOptions o;
    o.args = {"--calibrate"};
    const RunResult first = run_with("pset_runner", "calibration", o), second = run_with("pset_runner", "calibration", o);
    EXPECT_EQ(describe_end(first), "exit 0") << first.err;
    EXPECT_THAT(first.out, ::testing::MatchesRegex("[0-9]+\n"));
    EXPECT_EQ(first.out, second.out);
    EXPECT_FALSE(first.has_output);
    EXPECT_GT(first.cpu_seconds, 0.005) << "it measures the start of a process, not a computation";
    o.args = {"--fast"};
    expect_refused(run_with("pset_runner", "calibration", o), "pset_runner");
}

// A batch that opens with fixed runs widens the limits of the runs after them by the
// helper's own time on those over the time given as this machine's: told that this machine
// took a quarter of that, it lets a run that spins go on four times as long as its limit.
TEST(RunnerCalibration, ABatchWidensItsLimitsByItsRatio) {
    const TempDir dir;
    RunOptions fixed;
    fixed.args = {"--calibrate"};
    std::vector<RunResult> here;
    for (int i = 0; i < 3; ++i) here.push_back(run_with("pset_runner", "calibration", fixed));
    const RunRequest calibration{program_path("pset_runner"), "calibration", fixed};
    RunOptions spin;
    spin.cpu_limit = 0.2;
    spin.time_limit = 20;
    const std::vector<RunRequest> batch = {calibration, calibration, calibration, {fixture("x_spin"), "x", spin}};
    for (const bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "not scaled");
        const std::string request = (dir.path / "b.req").string(), answer = (dir.path / "b.res").string();
        ASSERT_TRUE(write_batch(request, batch, scaled ? BatchScaling{3, fixed_runs_cpu(here, 3) / 4, 1} : BatchScaling{}));
        ASSERT_EQ(std::system((program_path("pset_runner") + " < " + request + " > " + answer).c_str()), 0);
        const std::optional<std::vector<RunResult>> results = read_results(answer, batch.size());
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->back().timed_out);
        if (scaled) EXPECT_GT(results->back().cpu_seconds, 0.5);
        else EXPECT_LT(results->back().cpu_seconds, 0.5);
    }
}

// ---- pset's memory does not grow with its tests ------------------------------------------

// A test past the largest that pset judges (here 2 GiB, sparse) is refused with its size;
// the others are judged as ever, and reach the runs as copies of their files.
TEST(PsetMemory, ATestTooLargeIsRefused) {
    const FakeSet set(FakeSet::Names{{"x_sum_spaced", "x_sum_spaced"}});
    const fs::path big = set.dir.path / "tests" / "big.in";
    std::ofstream(big) << "1 2\n";
    fs::resize_file(big, uint64_t{2} << 30);
    const json root = set.run({});
    std::vector<std::string> findings;
    for (const json& f : root["findings"]) findings.push_back(f["text"]);
    EXPECT_EQ(findings, std::vector<std::string>{"test big is too large to judge (2048.0 MiB; pset judges tests of up "
                                                 "to 64 MiB), so it judges nothing"});
    EXPECT_EQ(root["problems"][0]["tests"], json::array({"t"}));
    EXPECT_EQ(FakeSet::cell(root, "x_sum_spaced")["verdict"], "right");
}

// ---- Cgroup v2, on a fake hierarchy ---------------------------------------------------------

// The v2 accounting read from a group's files: a fake group folder (PSET_RUNNER_CGROUP2)
// whose counters the run itself writes (x_cgroup2, told the folder by its test: 2.5 s of
// CPU, a peak of 5 MiB), and the limits the runner wrote there. (A real v2 hierarchy with the memory and pids controllers
// free runs the same path for every run of the other tests.)
TEST(CgroupV2, AccountingReadFromTheGroupsFiles) {
    const TempDir fake;
    const FakeSet set(FakeSet::Names{{"x_cgroup2", "x_cgroup2"}}, fake.path.string() + "\n");
    const json root = set.run({"PSET_RUNNER=no-isolation", "PSET_RUNNER_CGROUP2=" + fake.path.string()}, 10);
    EXPECT_EQ(root["runner"]["accounting"], "cgroup v2");
    const json cell = FakeSet::cell(root, "x_cgroup2");
    EXPECT_EQ(cell["end"], "exit 0");
    EXPECT_DOUBLE_EQ(cell["cpu_seconds"].get<double>(), 2.5);
    EXPECT_EQ(cell["peak_kib"], 5 * 1024);
    std::vector<std::string> limits;
    for (const fs::directory_entry& e : fs::directory_iterator(fake.path))
        if (fs::exists(e.path() / "cpu.stat"))
            for (const char* file : {"memory.max", "pids.max", "memory.swap.max"})
                limits.push_back(file + std::string(" ") + read_file((e.path() / file).string()));
    EXPECT_EQ(limits, (std::vector<std::string>{"memory.max 1073741824", "pids.max 128", "memory.swap.max 0"}));
}

}  // namespace
