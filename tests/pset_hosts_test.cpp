// pset run --hosts: the runs made on other machines through GNU Parallel give the verdicts of
// the runs made here. The hosts are home folders on this machine, reached through a stand-in
// for ssh (tests/hosts/fake-ssh), so that GNU Parallel's logins and rsync's copies are real
// but no network is needed; hosts that never answer, fail every job or lose every result are
// among them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.hpp"
#include "host.hpp"
#include "hosts.hpp"

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kSsh = std::string(PSET_SOURCE_DIR) + "/tests/hosts/fake-ssh";

// The folder of a problem's samples.
std::string samples_of(const std::string& problem) {
    return std::string(PSET_SOURCE_DIR) + "/" + problems::find(problem)->folder + "/samples";
}

// `pset run PROBLEM --json` on the problem's samples, here or on the hosts of `hosts_file`.
json run_json(const std::string& problem, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"run", problem, "--json", "--solutions", std::string(PSET_SOURCE_DIR) + "/problems.json",
                                     "--tests", samples_of(problem)};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = run_pset(args);
    EXPECT_EQ(describe_end(r), "exit 0") << r.err;
    const json out = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(out.is_discarded()) << r.out << r.err;
    return out;
}

// Every cell's verdict and how the run ended, by solution and test: what must not depend on
// where the runs were made (their times do).
std::map<std::string, std::string> verdicts(const json& out) {
    std::map<std::string, std::string> cells;
    if (!out.contains("problems")) return cells;
    for (const json& p : out["problems"])
        for (const json& s : p["solutions"])
            for (const json& run : s["runs"])
                cells[s["name"].get<std::string>() + " on " + run["test"].get<std::string>()] =
                    run["verdict"].get<std::string>() + ", " + run["end"].get<std::string>();
    return cells;
}

// The rows of a job log, each split at its tabs.
std::vector<std::vector<std::string>> rows_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string f; std::getline(columns, f, '\t');) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// Regular files left in the hosts' home folders.
std::vector<std::string> files_left(const fs::path& root) {
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().parent_path() != root) left.push_back(e.path().string());
    return left;
}

struct HostsCase {
    const char* name;
    const char* problem;
    std::string hosts;                       // the hosts file
    bool all_run_here;                       // no batch can come back from these hosts
    const char* failing;                     // a host that must have been tried, or ""
};

const HostsCase kCases[] = {
    {"two hosts", "c", "2/h1\n2/h2\n", false, ""},
    {"four hosts and this machine", "h", "1/h1\n1/h2\n1/h3\n1/h4\n1/:\n", false, ""},
    {"a host that fails every job: the retries go to the other", "c", "1/broken1\n1/h1\n", false, "broken1"},
    {"a host that never answers is dropped", "d", "# the hosts\n2/dead1\n2/h1\n", false, "dead1"},
    {"a host that empties its results: every batch runs here", "c", "1/lossy1\n", true, "lossy1"},
    {"no host answers: every batch runs here", "c", "1/dead1\n", true, "dead1"},
};

TEST(PsetHosts, SameVerdictsAsHere) {
    for (const HostsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path root = dir.path / "hosts";
        fs::create_directories(root);
        setenv("FAKE_SSH_ROOT", root.c_str(), 1);
        const std::string hosts = dir.write("hosts.txt", c.hosts), joblog = (dir.path / "joblog").string();

        const std::map<std::string, std::string> here = verdicts(run_json(c.problem));
        const fs::path tmp = dir.path / "tmp";
        fs::create_directories(tmp);
        const std::string saved_tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", tmp.c_str(), 1);
        const json out = run_json(c.problem, {"--hosts", hosts, "--ssh", kSsh, "--joblog", joblog});
        if (saved_tmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", saved_tmp.c_str(), 1);
        EXPECT_TRUE(fs::is_empty(tmp)) << "pset's work folder for the hosts is left in " << tmp;
        ASSERT_FALSE(here.empty());
        EXPECT_EQ(verdicts(out), here);
        EXPECT_EQ(out["ok"], true);

        const json& report = out["hosts"];
        EXPECT_EQ(report["joblog"], joblog);
        const bool none_answers = std::string(c.name).find("no host answers") != std::string::npos;
        EXPECT_EQ(report["failure"] != "", none_answers) << report["failure"];
        const size_t batches = report["batches"].get<size_t>();
        EXPECT_GT(batches, 0u);
        EXPECT_EQ(report["run_here"].get<size_t>(), c.all_run_here ? batches : 0u);
        size_t counted = 0;
        for (const json& h : report["speeds"]) {
            counted += h["batches"].get<size_t>();
            EXPECT_GT(h["ratio"].get<double>(), 0);
            EXPECT_NE(h["host"], c.failing);
        }
        EXPECT_EQ(counted + report["run_here"].get<size_t>(), batches);

        // The job log: GNU Parallel's columns, one row a batch that ended well on a host.
        const std::vector<std::vector<std::string>> rows = rows_of(joblog);
        if (none_answers) {
            EXPECT_TRUE(rows.empty()) << "no job, no log";
            continue;
        }
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Seq", "Host", "Starttime", "JobRuntime", "Send", "Receive",
                                                       "Exitval", "Signal", "Command"}));
        size_t good = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 9u);
            good += rows[i][6] == "0" && rows[i][7] == "0" && rows[i][1] != c.failing;
        }
        EXPECT_EQ(good, c.all_run_here ? 0u : batches) << "a row for every batch a host ran";

        // The failing host was tried, and nothing is left on the hosts.
        std::ifstream log(root / "log");
        const std::string calls((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (*c.failing) {
            EXPECT_THAT(calls, HasSubstr(std::string(c.failing) + ": "));
        }
        EXPECT_EQ(files_left(root), std::vector<std::string>{});
    }
}

// ---- time, stress and mutate on hosts ------------------------------------------------------

// What a command's output must keep whatever made its runs: the lines that depend on no
// time and no count of runs.
using Extract = std::function<std::string(const std::string& out)>;

bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The lines of `text` that `keep` takes, joined.
std::string lines_where(const std::string& text, const std::function<bool(const std::string&)>& keep) {
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (keep(line)) kept += line + "\n";
    return kept;
}

// pset time: each problem's derived limit, on tests whose runs take far less than the
// limit's resolution, so that no machine's speed moves it.
std::string time_limits(const std::string& out) {
    return lines_where(out, [](const std::string& l) { return starts(l, "problem "); });
}

// pset stress: the first failing test (its number and generator line) and the smallest test
// with both answers; not the counts and times of the search and of the shrinking.
std::string stress_find(const std::string& out) {
    std::string text = lines_where(out, [](const std::string& l) {
        return !starts(l, "pset stress:") && !starts(l, "shrunk in") && !starts(l, "host ") && !starts(l, "hosts:") &&
               !starts(l, "joblog:");
    });
    const size_t counts = text.find(" tests run in "), open = text.rfind(" (", counts);
    if (counts != std::string::npos && open != std::string::npos) text.erase(open, text.find('\n', counts) - open);
    return text;
}

// pset mutate --json: each mutant's class, the test that kills it and how.
std::string mutant_classes(const std::string& out) {
    const json j = json::parse(out, nullptr, false);
    if (j.is_discarded() || !j.contains("mutants")) return "not the JSON of mutate: " + out;
    std::string classes;
    for (const json& m : j["mutants"])
        classes += std::to_string(m["id"].get<int>()) + " " + m["status"].get<std::string>() + " " +
                   m.value("test", "") + " " + m.value("verdict", "") + (m.value("one_test", false) ? " one test" : "") +
                   "\n";
    return classes;
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;           // pset's, without --solutions
    std::string (*same)(const std::string& out);
    std::string hosts;                       // the hosts file
    int status;                              // pset's exit status, both ways
    bool all_run_here;                       // no batch can come back from these hosts
};

TEST(PsetHosts, TimeStressAndMutateAsHere) {
    const TempDir dir;
    const std::string solutions = copy_set(dir);
    dir.write("hundred_groups/c_sum.cpp", kShortSum);
    const std::string mutate_tests = (dir.path / "mutate_tests").string();
    dir.write("mutate_tests/one_group.in", "1\n100\n");
    dir.write("mutate_tests/two_groups.in", "3\n100 30 70\n");
    const std::vector<std::string> time_d = {"time", "d", "--tests", samples_of("d"), "--runs", "2"};
    const std::vector<std::string> stress_c = {"stress", "c_rounds", "--tests", "300", "--seed", "3"};
    const std::vector<std::string> mutate_c = {"mutate", "c", "--tests", mutate_tests, "--bin", PSET_BIN_DIR,
                                               "--stress-tests", "100", "--json"};
    const CommandCase cases[] = {
        {"time on two hosts", time_d, time_limits, "2/h1\n2/h2\n", 0, false},
        {"time: a host that never answers is dropped", time_d, time_limits, "2/dead1\n1/h1\n", 0, false},
        {"stress on two hosts", stress_c, stress_find, "2/h1\n2/h2\n", 1, false},
        {"stress: a host that fails every job costs retries", stress_c, stress_find, "1/broken1\n1/h1\n", 1, false},
        {"mutate on a host and this machine", mutate_c, mutant_classes, "1/h1\n1/:\n", 1, false},
        {"mutate: a host that empties its results: every batch runs here", mutate_c, mutant_classes, "1/lossy1\n", 1,
         true},
    };
    std::map<std::string, std::string> here;     // by command
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--solutions", solutions});
        std::string& local = here[c.args[0]];
        if (local.empty()) {
            const RunResult r = run_pset(args);
            ASSERT_EQ(describe_end(r), "exit " + std::to_string(c.status)) << r.out << r.err;
            local = c.same(r.out);
            ASSERT_NE(local, "") << r.out;
        }

        const TempDir hosts_dir;
        const fs::path root = hosts_dir.path / "hosts";
        fs::create_directories(root);
        setenv("FAKE_SSH_ROOT", root.c_str(), 1);
        const std::string joblog = (hosts_dir.path / "joblog").string();
        args.insert(args.end(), {"--hosts", hosts_dir.write("hosts.txt", c.hosts), "--ssh", kSsh, "--joblog", joblog});
        const RunResult r = run_pset(args);
        ASSERT_EQ(describe_end(r), "exit " + std::to_string(c.status)) << r.out << r.err;
        EXPECT_EQ(c.same(r.out), local) << r.out;

        // Where the runs were made, as the output says it and the job log shows it.
        size_t good = 0;
        const std::vector<std::vector<std::string>> rows = rows_of(joblog);
        for (size_t i = 1; i < rows.size(); ++i)
            good += rows[i].size() == 9 && rows[i][6] == "0" && rows[i][7] == "0" && !starts(rows[i][1], "lossy");
        EXPECT_EQ(good > 0, !c.all_run_here) << read_file(joblog);
        if (c.args[0] == "mutate") {
            const json report = json::parse(r.out)["hosts"];
            EXPECT_EQ(report["run_here"] == report["batches"], c.all_run_here) << report.dump();
            EXPECT_EQ(report["joblog"], joblog);
        } else {
            EXPECT_THAT(r.out, HasSubstr("host h1: "));
            EXPECT_THAT(r.out, HasSubstr("joblog: " + joblog + "\n"));
        }
        if (c.args[0] == "time") {
            EXPECT_THAT(r.out, HasSubstr("  times of "));
            EXPECT_THAT(r.out, HasSubstr("scaled by its ratio to this machine: h1 "));
        }
        EXPECT_EQ(files_left(root), std::vector<std::string>{});
    }
}

// What the hosts did over several uses by one command adds up: batches, the runs made here,
// and each host's ratio weighted by its batches.
TEST(PsetHosts, ReportsAddUp) {
    HostsReport total;
    total.joblog = "log";
    add_report(total, {"", {{"h2", 1.0, 2}}, 2, 0, 0, 0, ""});
    add_report(total, {"other", {{"h1", 2.0, 1}, {"h2", 0.5, 2}}, 4, 1, 1, 2, "why"});
    EXPECT_EQ(total.joblog, "log");
    EXPECT_EQ(total.batches, 6u);
    EXPECT_EQ(total.run_here, 1u);
    EXPECT_EQ(total.stopped_here, 1u);
    EXPECT_EQ(total.unstarted_here, 2u);
    EXPECT_EQ(total.failure, "why");
    ASSERT_EQ(total.hosts.size(), 2u);
    EXPECT_EQ(total.hosts[0].host, "h1");
    EXPECT_EQ(total.hosts[1].batches, 4u);
    EXPECT_DOUBLE_EQ(total.hosts[1].ratio, 0.75);
    EXPECT_EQ(scaling_text(total), "times of 2 hosts, each scaled by its ratio to this machine: h1 2.00, h2 0.75; "
                                   "1 of 6 batches made on this machine");
}

// Every command that takes --hosts checks it the same way, before any run.
TEST(PsetHosts, HostsThatCannotBeUsed) {
    const TempDir dir;
    const std::string solutions = std::string(PSET_SOURCE_DIR) + "/problems.json",
                      tests = samples_of("d"), absent = (dir.path / "absent").string();
    const std::vector<std::vector<std::string>> commands = {
        {"run", "d", "--tests", tests},
        {"time", "d", "--tests", tests},
        {"stress", "c_rounds", "--tests", "10"},
        {"mutate", "c", "--tests", samples_of("c")},
    };
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), {"--solutions", solutions, "--hosts", absent});
        const RunResult r = run_pset(args);
        EXPECT_EQ(describe_end(r), "exit 2");
        EXPECT_EQ(r.err, "pset: no hosts file " + absent + "\n");
    }
}

// A host whose fixed runs fail gives no ratio: its batches are made here (a failed run's
// millisecond would make its times a hundred times too long); where they fail here too, no
// host is used. The runner copied to the hosts is a wrapper that fails `--calibrate` on the
// hosts whose names match a pattern ("*": here as well).
TEST(PsetHosts, FixedRunsThatFail) {
    const TempDir dir;
    const fs::path root = dir.path / "hosts";
    fs::create_directories(root);
    setenv("FAKE_SSH_ROOT", root.c_str(), 1);
    auto wrapper = [&](const std::string& failing) {
        const std::string path = dir.write("runner", "#!/bin/sh\n"
                                                     "if [ \"$1\" = --calibrate ]; then\n"
                                                     "    case \"$(basename \"$HOME\")\" in " + failing + ") exit 3 ;; esac\n"
                                                     "fi\n"
                                                     "exec " + program_path("pset_runner") + " \"$@\"\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    RunOptions sum;
    sum.input = "1 2\n";
    sum.cpu_limit = 5;
    const std::vector<RunRequest> runs(6, RunRequest{fixture("x_sum"), "x", sum});
    struct Case {
        const char* name;
        const char* failing;                 // the hosts' names (a shell pattern) where --calibrate fails
        bool refused;                        // no host used at all
    } const cases[] = {{"on the host", "hbad", false}, {"here as well", "*", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostsOptions options{dir.write("hosts.txt", "2/hbad\n"), kSsh, (dir.path / "joblog").string(), wrapper(c.failing)};
        HostsReport report;
        const std::vector<RunResult> results = run_all_on_hosts(runs, options, &report);
        ASSERT_EQ(results.size(), runs.size());
        for (const RunResult& r : results) expect_answer(r, "3\n");
        if (c.refused) {
            EXPECT_THAT(report.failure, HasSubstr("--calibrate) fails on this machine"));
        } else {
            EXPECT_EQ(report.failure, "");
        }
        EXPECT_TRUE(report.hosts.empty()) << report.hosts.front().host << " gave a ratio";
        EXPECT_EQ(report.run_here, report.batches);
    }
}

// Batches: a few a slot, the runs dealt in turn, so that the runs of one test (listed
// together) go to different batches.
TEST(PsetHosts, Batches) {
    struct Case {
        size_t runs, slots;
        std::vector<std::vector<size_t>> batches;
    };
    const Case cases[] = {
        {10, 1, {{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}}},
        {10, 0, {{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}}},
        {10, 2, {{0, 8}, {1, 9}, {2}, {3}, {4}, {5}, {6}, {7}}},
        {3, 8, {{0}, {1}, {2}}},
        {0, 4, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(batches_of(c.runs, c.slots), c.batches) << c.runs << " runs, " << c.slots << " slots";

    const TempDir dir;
    EXPECT_EQ(host_slots(dir.write("a", "2/h1\n# 9/h9\n\n 3/h2 \n")), 5u);
    EXPECT_EQ(host_slots(dir.write("b", "")), 1u);
    EXPECT_EQ(host_slots(dir.write("c", "h1\n")), static_cast<size_t>(usable_cpus()));
}

}  // namespace
