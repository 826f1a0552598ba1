#include "matrix.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fmt/color.h>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "judge.hpp"

namespace fs = std::filesystem;

namespace {

// Two letters per verdict, as judges show them.
const char* code(Verdict v) {
    switch (v) {
        case Verdict::right: return "OK";
        case Verdict::wrong: return "WA";
        case Verdict::time_limit: return "TL";
        case Verdict::refused: return "RF";
        case Verdict::crashed: return "RE";
        case Verdict::no_answer: return "NA";
        case Verdict::not_built: return "--";
        case Verdict::unjudged: return "??";
    }
    return "??";
}

// How a verdict reads in a sentence: "f_x is <phrase> on t1".
const char* phrase(Verdict v) {
    switch (v) {
        case Verdict::time_limit: return "over the time limit";
        case Verdict::no_answer: return "without an answer";
        default: return verdict_name(v);
    }
}

fmt::text_style style(Verdict v) {
    switch (v) {
        case Verdict::right: return fmt::fg(fmt::terminal_color::green);
        case Verdict::wrong: return fmt::fg(fmt::terminal_color::red);
        case Verdict::time_limit: return fmt::fg(fmt::terminal_color::yellow);
        case Verdict::refused: return fmt::fg(fmt::terminal_color::magenta);
        case Verdict::crashed: return fmt::fg(fmt::terminal_color::bright_red) | fmt::emphasis::bold;
        case Verdict::no_answer: return fmt::fg(fmt::terminal_color::cyan);
        default: return fmt::fg(fmt::terminal_color::bright_black);
    }
}

std::string join(const std::vector<std::string>& parts, const char* glue) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : glue) + p;
    return s;
}

// Column title: the solution's name without its problem prefix ("stack_a" for f_stack_a).
std::string short_name(const Problem& problem, const std::string& name) {
    const std::string prefix = problem.lower() + "_";
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

std::string pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::vector<Test> load_tests(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("no tests folder " + dir);
    std::vector<Test> tests;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".in" && entry.is_regular_file(ec))
            tests.push_back({path.stem().string(), read_file(path.string())});
    }
    if (ec) throw std::runtime_error("cannot read the tests folder " + dir + ": " + ec.message());
    std::sort(tests.begin(), tests.end(), [](const Test& a, const Test& b) { return a.name < b.name; });
    return tests;
}

std::optional<std::string> ProblemResult::reference_answer(size_t test) const {
    if (!built[0]) return std::nullopt;
    return answer_of(cells[test][0].run);
}

void run_parallel(size_t count, int32_t jobs, const std::function<void(size_t)>& work,
                  const std::function<void(size_t, size_t)>& progress) {
    std::atomic<size_t> next{0};
    size_t done = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> pool;
    const size_t threads = std::min<size_t>(count, static_cast<size_t>(std::max(jobs, 1)));
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < count;) {
                work(i);
                std::lock_guard<std::mutex> lock(mutex);
                ++done;
                changed.notify_one();
            }
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (done < count) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            const size_t now = done;
            lock.unlock();
            if (progress) progress(now, count);
            lock.lock();
        }
    }
    for (std::thread& t : pool) t.join();
    if (progress) progress(count, count);
}

ProblemResult prepare(const Problem& problem, const std::string& tests_dir,
                      const std::string& bin_dir, double time_limit) {
    ProblemResult result;
    result.problem = problem;
    result.tests_dir = tests_dir;
    result.limits = limits_of(problem, time_limit);
    result.tests = load_tests(tests_dir);
    for (const Solution& s : problem.solutions) {
        std::error_code ec;
        result.built.push_back(fs::is_regular_file(fs::path(bin_dir) / s.name, ec));
    }
    result.cells.assign(result.tests.size(), std::vector<Cell>(problem.solutions.size()));
    return result;
}

void run_problems(std::vector<ProblemResult>& problems, const RunSettings& settings) {
    struct Job {
        ProblemResult* problem;
        size_t test, solution;
    };
    std::vector<Job> jobs;
    for (ProblemResult& p : problems) {
        if (!p.built[0]) continue;           // nothing to judge against
        for (size_t t = 0; t < p.tests.size(); ++t)
            for (size_t s = 0; s < p.built.size(); ++s)
                if (p.built[s]) jobs.push_back({&p, t, s});
    }
    // Large tests take long: starting them first keeps the tail of the run short.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return a.problem->tests[a.test].input.size() > b.problem->tests[b.test].input.size();
    });
    run_parallel(
        jobs.size(), settings.jobs,
        [&](size_t i) {
            const Job& job = jobs[i];
            RunOptions options = run_options(job.problem->limits);
            options.input = job.problem->tests[job.test].input;
            const std::string& name = job.problem->problem.solutions[job.solution].name;
            job.problem->cells[job.test][job.solution].run =
                run_program_at((fs::path(settings.bin_dir) / name).string(), job.problem->problem.lower(), options);
        },
        settings.progress);

    for (ProblemResult& p : problems)
        for (size_t t = 0; t < p.tests.size(); ++t) {
            const std::optional<std::string> reference = p.reference_answer(t);
            for (size_t s = 0; s < p.built.size(); ++s) {
                Cell& cell = p.cells[t][s];
                const std::string& name = p.problem.solutions[s].name;
                if (!p.built[s] || !p.built[0]) cell.verdict = Verdict::not_built;
                else if (s == 0) cell.verdict = reference ? Verdict::right : judge(name, cell.run, std::nullopt);
                else cell.verdict = judge(name, cell.run, reference);
                if (cell.verdict == Verdict::not_built) continue;
                if (over_time(cell.run, p.limits.time)) cell.verdict = Verdict::time_limit;
                cell.sensitive = sensitive_to_time_limit(cell.run, p.limits.time);
            }
        }
}

bool permitted(const ProblemResult& result, size_t test, size_t solution) {
    const Verdict v = result.cells[test][solution].verdict;
    if (v == Verdict::not_built || v == Verdict::unjudged) return true;
    if (!result.reference_answer(test)) return solution != 0 || v == Verdict::right;
    return result.problem.solutions[solution].permitted.count(v) > 0;
}

std::vector<Finding> check_expectations(const ProblemResult& result) {
    std::vector<Finding> findings;
    const Problem& problem = result.problem;
    const Solution& reference = problem.reference();
    if (!result.built[0]) return findings;   // reported as not built, not as broken
    if (result.tests.empty()) {
        findings.push_back({problem.letter, "", "problem " + problem.letter + " has no tests in " + result.tests_dir});
        return findings;
    }
    std::vector<size_t> judged;              // the tests with a reference answer
    for (size_t t = 0; t < result.tests.size(); ++t) {
        if (result.reference_answer(t)) {
            judged.push_back(t);
            continue;
        }
        const RunResult& run = result.cells[t][0].run;
        findings.push_back({problem.letter, "",
                            "test " + result.tests[t].name + ": the reference " + reference.name + " is " +
                                phrase(result.cells[t][0].verdict) + " (" + describe_end(run) +
                                (run.err.empty() ? "" : ": " + run.err.substr(0, run.err.find('\n'))) +
                                "), so the test judges nothing"});
    }
    for (size_t s = 1; s < problem.solutions.size(); ++s) {
        if (!result.built[s]) continue;
        const Solution& solution = problem.solutions[s];
        std::map<Verdict, std::vector<std::string>> seen;
        for (size_t t : judged) seen[result.cells[t][s].verdict].push_back(result.tests[t].name);
        for (const auto& [verdict, tests] : seen)
            if (!solution.permitted.count(verdict))
                findings.push_back({problem.letter, solution.name,
                                    solution.name + " is " + phrase(verdict) + " on " + join(tests, ", ") +
                                        " (expected: " + solution.means + ")"});
        if (judged.empty()) continue;
        const bool all_right = seen.size() == 1 && seen.count(Verdict::right);
        for (Verdict v : solution.required)
            if (!seen.count(v)) {
                findings.push_back({problem.letter, solution.name,
                                    all_right ? solution.name + " passes every test: the tests do not catch it"
                                              : solution.name + " is never " + phrase(v) +
                                                    ": the tests do not catch it (expected: " + solution.means + ")"});
                if (all_right) break;
            }
    }
    return findings;
}

std::string render_matrix(const ProblemResult& result, bool colour) {
    const Problem& problem = result.problem;
    const size_t columns = problem.solutions.size();
    std::string out = fmt::format("Problem {} ({}): {} test{}, reference {}, limits {:g} s CPU and {} MiB\n",
                                  problem.letter, problem.folder, result.tests.size(),
                                  result.tests.size() == 1 ? "" : "s", problem.reference().name,
                                  result.limits.time, result.limits.memory_mib);

    // Cell texts first, so that every column gets the width it needs.
    auto cell_text = [&](size_t t, size_t s) {
        const Cell& cell = result.cells[t][s];
        std::string text = code(cell.verdict);
        if (cell.verdict != Verdict::not_built) text += fmt::format(" {:.2f}", cell.run.cpu_seconds);
        if (cell.sensitive) text += "~";
        if (!permitted(result, t, s)) text += "!";
        return text;
    };
    std::vector<std::string> titles, expects, cpu, memory;
    for (size_t s = 0; s < columns; ++s) {
        const Solution& solution = problem.solutions[s];
        titles.push_back(short_name(problem, solution.name));
        expects.push_back(solution.reference ? "reference" : join(solution.expect, "+"));
        double most_cpu = 0;
        int64_t most_kib = 0;
        for (size_t t = 0; t < result.tests.size(); ++t)
            if (result.cells[t][s].verdict != Verdict::not_built) {
                most_cpu = std::max(most_cpu, result.cells[t][s].run.cpu_seconds);
                most_kib = std::max(most_kib, result.cells[t][s].run.peak_kib);
            }
        const bool ran = result.built[0] && result.built[s] && !result.tests.empty();
        cpu.push_back(ran ? fmt::format("{:.2f}", most_cpu) : "");
        memory.push_back(ran ? fmt::format("{:.1f}", static_cast<double>(most_kib) / 1024) : "");
    }
    size_t first = std::string("max memory MiB").size();
    for (const Test& t : result.tests) first = std::max(first, t.name.size());
    std::vector<size_t> width(columns);
    for (size_t s = 0; s < columns; ++s) {
        width[s] = std::max({titles[s].size(), expects[s].size(), cpu[s].size(), memory[s].size()});
        for (size_t t = 0; t < result.tests.size(); ++t) width[s] = std::max(width[s], cell_text(t, s).size());
    }

    auto dim = [&](const std::string& s) {
        return colour ? fmt::format(fmt::fg(fmt::terminal_color::bright_black), "{}", s) : s;
    };
    auto row = [&](const std::string& head, const std::vector<std::string>& cells, bool faint) {
        std::string line = pad(head, first);
        for (size_t s = 0; s < columns; ++s) line += "  " + (faint ? dim(pad(cells[s], width[s])) : pad(cells[s], width[s]));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    };
    out += row("test", titles, false);
    out += row("expected", expects, true);
    for (size_t t = 0; t < result.tests.size(); ++t) {
        std::string line = pad(result.tests[t].name, first);
        for (size_t s = 0; s < columns; ++s) {
            const std::string text = pad(cell_text(t, s), width[s]);
            fmt::text_style st = style(result.cells[t][s].verdict);
            if (!permitted(result, t, s)) st = st | fmt::emphasis::bold | fmt::emphasis::underline;
            line += "  " + (colour ? fmt::format(st, "{}", text) : text);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    out += row("max CPU s", cpu, true);
    out += row("max memory MiB", memory, true);
    return out;
}

nlohmann::json results_json(const std::vector<ProblemResult>& problems,
                            const std::vector<Finding>& findings, const RunSettings& settings,
                            double wall_seconds) {
    using nlohmann::json;
    json root;
    root["time_limit"] = settings.time_limit;
    root["jobs"] = settings.jobs;
    root["wall_seconds"] = wall_seconds;
    root["problems"] = json::array();
    double cpu = 0;
    for (const ProblemResult& p : problems) {
        json problem;
        problem["letter"] = p.problem.letter;
        problem["folder"] = p.problem.folder;
        problem["reference"] = p.problem.reference().name;
        problem["tests_dir"] = p.tests_dir;
        problem["time_limit"] = p.limits.time;
        problem["memory_limit_mib"] = p.limits.memory_mib;
        problem["tests"] = json::array();
        for (const Test& t : p.tests) problem["tests"].push_back(t.name);
        problem["solutions"] = json::array();
        for (size_t s = 0; s < p.problem.solutions.size(); ++s) {
            const Solution& solution = p.problem.solutions[s];
            json js;
            js["name"] = solution.name;
            js["reference"] = solution.reference;
            js["expect"] = solution.expect;
            js["built"] = static_cast<bool>(p.built[s]);
            js["permitted"] = json::array();
            for (Verdict v : solution.permitted) js["permitted"].push_back(verdict_name(v));
            js["required"] = json::array();
            for (Verdict v : solution.required) js["required"].push_back(verdict_name(v));
            js["runs"] = json::array();
            for (size_t t = 0; t < p.tests.size(); ++t) {
                const Cell& cell = p.cells[t][s];
                json run;
                run["test"] = p.tests[t].name;
                run["verdict"] = verdict_name(cell.verdict);
                run["permitted"] = permitted(p, t, s);
                if (cell.verdict != Verdict::not_built) {
                    run["end"] = describe_end(cell.run);
                    run["cpu_seconds"] = cell.run.cpu_seconds;
                    run["wall_seconds"] = cell.run.wall_seconds;
                    run["peak_kib"] = cell.run.peak_kib;
                    run["sensitive_to_time_limit"] = cell.sensitive;
                    cpu += cell.run.cpu_seconds;
                }
                js["runs"].push_back(run);
            }
            problem["solutions"].push_back(js);
        }
        root["problems"].push_back(problem);
    }
    root["cpu_seconds"] = cpu;
    root["findings"] = json::array();
    for (const Finding& f : findings)
        root["findings"].push_back({{"problem", f.problem}, {"solution", f.solution}, {"text", f.text}});
    root["ok"] = findings.empty();
    return root;
}
