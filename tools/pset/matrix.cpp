#include "matrix.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unistd.h>

#include "judge.hpp"
#include "pool.hpp"

namespace fs = std::filesystem;

std::vector<Test> load_tests(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("no tests folder " + dir);
    std::vector<Test> tests;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".in" && entry.is_regular_file(ec))
            tests.push_back(Test::file(path.stem().string(), path.string(), static_cast<int64_t>(entry.file_size(ec))));
    }
    if (ec) throw std::runtime_error("cannot read the tests folder " + dir + ": " + ec.message());
    std::sort(tests.begin(), tests.end(), [](const Test& a, const Test& b) { return a.name < b.name; });
    return tests;
}

std::optional<std::string> ProblemResult::reference_answer(size_t test) const {
    if (!built[0]) return std::nullopt;
    return answer_of(cells[test][0].run);
}

ProgramFile program_file(const std::string& bin_dir, const std::string& name) {
    const fs::path path = fs::path(bin_dir) / name;
    std::error_code ec, home_ec;
    ProgramFile file;
    file.there = fs::is_regular_file(path, ec);
    if (!file.there) return file;
    const fs::path real = fs::canonical(path, ec), home = fs::canonical(bin_dir, home_ec);
    if (ec || home_ec || std::mismatch(home.begin(), home.end(), real.begin(), real.end()).first != home.end())
        file.fault = "leads out of it (to " + real.string() + ")";
    else if (access(path.c_str(), X_OK) != 0)
        file.fault = "is not executable";
    return file;
}

ProblemResult prepare(const Problem& problem, const std::string& tests_dir,
                      const std::string& bin_dir, double time_limit) {
    ProblemResult result;
    result.problem = problem;
    result.tests_dir = tests_dir;
    result.limits = limits_of(problem, time_limit);
    result.tests = load_tests(tests_dir);
    for (const Solution& s : problem.solutions) {
        const ProgramFile file = program_file(bin_dir, s.name);
        result.built.push_back(file.there && file.fault.empty());
        result.unrunnable.push_back(file.fault);
    }
    result.cells.assign(result.tests.size(), std::vector<Cell>(problem.solutions.size()));
    return result;
}

KeptNames keep_only(ProblemResult& result, const std::set<std::string>& solutions, const std::set<std::string>& tests) {
    KeptNames found;
    std::vector<Solution> kept_solutions;
    std::vector<bool> built;
    std::vector<std::string> unrunnable;
    for (size_t s = 0; s < result.problem.solutions.size(); ++s) {
        const std::string& name = result.problem.solutions[s].name;
        const bool named = solutions.count(name) > 0;
        if (named) found.solutions.insert(name);
        if (s != 0 && !solutions.empty() && !named) continue;
        kept_solutions.push_back(result.problem.solutions[s]);
        built.push_back(result.built[s]);
        unrunnable.push_back(result.unrunnable[s]);
    }
    result.problem.solutions = std::move(kept_solutions);
    result.built = std::move(built);
    result.unrunnable = std::move(unrunnable);
    std::vector<Test> kept_tests;
    for (Test& t : result.tests) {
        const bool named = tests.count(t.name) > 0;
        if (named) found.tests.insert(t.name);
        if (tests.empty() || named) kept_tests.push_back(std::move(t));
    }
    result.some_tests = result.some_tests || kept_tests.size() < result.tests.size();
    result.tests = std::move(kept_tests);
    result.cells.assign(result.tests.size(), std::vector<Cell>(result.problem.solutions.size()));
    return found;
}

namespace {

// The verdict of one cell, once its run and the reference's run on its test are done. Only
// the reference's answer is kept after: the other answers (each up to the output limit)
// would otherwise pile up in pset's memory until every run is done.
void judge_cell(ProblemResult& p, size_t t, size_t s) {
    Cell& cell = p.cells[t][s];
    const std::string& name = p.problem.solutions[s].name;
    if (!p.built[s] || !p.built[0]) {
        cell.verdict = Verdict::not_built;
        return;
    }
    const std::optional<std::string> reference = p.reference_answer(t);
    if (s == 0) cell.verdict = reference ? Verdict::right : judge(name, cell.run, std::nullopt);
    else cell.verdict = judge(name, cell.run, reference);
    const bool stopped = cell.verdict == Verdict::memory_limit || cell.verdict == Verdict::output_limit;
    if (!stopped && over_time(cell.run, p.limits.time)) cell.verdict = Verdict::time_limit;
    cell.sensitive = sensitive_to_time_limit(cell.run, p.limits.time);
    if (s > 0) std::string().swap(cell.run.output);
}

struct Job {
    ProblemResult* problem;
    size_t test, solution;
};

// The runs to make: every built solution on every test of a problem whose reference is
// built (nothing to judge against otherwise), the large tests first, which keeps the tail
// of the run short.
std::vector<Job> jobs_of(std::vector<ProblemResult>& problems) {
    std::vector<Job> jobs;
    for (ProblemResult& p : problems) {
        if (!p.built[0]) continue;
        for (size_t t = 0; t < p.tests.size(); ++t)
            for (size_t s = 0; s < p.built.size(); ++s)
                if (p.built[s]) jobs.push_back({&p, t, s});
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return a.problem->tests[a.test].bytes() > b.problem->tests[b.test].bytes();
    });
    return jobs;
}

// A job's run; a test travels to another machine as its bytes, here it stays a file.
RunRequest request_of(const Job& job, const RunSettings& settings, bool elsewhere) {
    RunOptions options = run_options(job.problem->limits);
    if (elsewhere) options.input = job.problem->tests[job.test].text();
    else job.problem->tests[job.test].give_to(options);
    const std::string& name = job.problem->problem.solutions[job.solution].name;
    return RunRequest{(fs::path(settings.bin_dir) / name).string(), job.problem->problem.lower(), options};
}

// The jobs on the hosts, each run carrying its test's bytes.
void run_jobs_on_hosts(const std::vector<Job>& jobs, const RunSettings& settings) {
    std::vector<RunRequest> runs;
    for (const Job& job : jobs) runs.push_back(request_of(job, settings, true));
    const std::vector<RunResult> results = run_all_on_hosts(runs, settings.hosts, settings.hosts_report, settings.progress);
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].problem->cells[jobs[i].test][jobs[i].solution].run = results[i];
        if (jobs[i].solution == 0) judge_cell(*jobs[i].problem, jobs[i].test, 0);
    }
    for (const Job& job : jobs)
        if (job.solution != 0) judge_cell(*job.problem, job.test, job.solution);
}

// The jobs here; each cell is judged as soon as it and its test's reference run are done.
void run_jobs_here(const std::vector<Job>& jobs, const RunSettings& settings) {
    std::mutex mutex;
    std::map<std::pair<const ProblemResult*, size_t>, std::vector<size_t>> waiting;   // for their reference
    std::set<std::pair<const ProblemResult*, size_t>> referenced;                    // reference done
    Pool pool(settings.jobs);
    pool.each(
        jobs.size(),
        [&](size_t i) {
            const Job& job = jobs[i];
            const RunRequest r = request_of(job, settings, false);
            RunResult run = run_program_at(r.program, r.letter, r.options);
            const std::lock_guard<std::mutex> lock(mutex);
            job.problem->cells[job.test][job.solution].run = std::move(run);
            const auto key = std::make_pair(job.problem, job.test);
            if (job.solution != 0 && !referenced.count(key)) {
                waiting[key].push_back(job.solution);
                return;
            }
            judge_cell(*job.problem, job.test, job.solution);
            if (job.solution != 0) return;
            referenced.insert(key);
            for (const size_t s : waiting[key]) judge_cell(*job.problem, job.test, s);
            waiting.erase(key);
        },
        settings.progress);
}

}  // namespace

void run_problems(std::vector<ProblemResult>& problems, const RunSettings& settings) {
    const std::vector<Job> jobs = jobs_of(problems);
    if (!settings.hosts.file.empty() && !jobs.empty()) run_jobs_on_hosts(jobs, settings);
    else run_jobs_here(jobs, settings);
    for (ProblemResult& p : problems)
        for (size_t t = 0; t < p.tests.size(); ++t)
            for (size_t s = 0; s < p.built.size(); ++s)
                if (!p.built[s] || !p.built[0]) judge_cell(p, t, s);
}
