#include "mutate.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "judge.hpp"
#include "pool.hpp"
#include "render.hpp"
#include "stress.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace mutation {

namespace {

using Clock = std::chrono::steady_clock;
using problems::text::plural;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The answers of the reference on every test (nothing where it gave none: such a test
// judges no mutant).
struct Answers {
    std::vector<std::optional<std::string>> answer;
    std::vector<size_t> order;               // the tests smallest first, then by name
};

Answers reference_answers(const MutateSetup& setup, Pool& pool, std::atomic<int64_t>& runs) {
    Answers a;
    a.answer.resize(setup.tests.size());
    pool.each(setup.tests.size(), [&](size_t t) {
        RunOptions options = run_options(setup.limits);
        setup.tests[t].give_to(options);
        a.answer[t] = answer_of(run_program_at(setup.reference_path, setup.problem.lower(), options));
        ++runs;
    });
    for (size_t t = 0; t < setup.tests.size(); ++t)
        if (a.answer[t]) a.order.push_back(t);
    std::stable_sort(a.order.begin(), a.order.end(), [&](size_t x, size_t y) {
        return setup.tests[x].bytes() < setup.tests[y].bytes();
    });
    return a;
}

std::string program_of(const MutateSetup& setup, const Mutant& m) {
    return (fs::path(setup.work) / fmt::format("m{}", m.id) / setup.solution).string();
}

// A mutant's folder goes once it is judged, so that the folder holds only the survivors.
void remove_mutant(const MutateSetup& setup, const Mutant& m) {
    std::error_code ec;
    fs::remove_all(fs::path(program_of(setup, m)).parent_path(), ec);
}

// The first line of the compiler's output that names an error, else its first line.
std::string first_error(const std::string& err) {
    size_t at = err.find("error");
    at = at == std::string::npos ? 0 : err.rfind('\n', at);
    at = at == std::string::npos ? 0 : at + (err[at] == '\n');
    return err.substr(at, err.find('\n', at) - at);
}

// Writes and compiles the mutant; false when it does not compile.
bool compile(const MutateSetup& setup, MutantResult& r, double& cpu) {
    const std::string program = program_of(setup, r.mutant);
    const fs::path folder = fs::path(program).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string source = program + ".cpp";
    std::ofstream(source, std::ios::binary) << r.mutant.source;
    RunOptions o;
    o.args.assign(setup.compile.begin() + 1, setup.compile.end());
    o.args.insert(o.args.end(), {source, "-o", program});
    o.cpu_limit = 120;
    o.time_limit = 300;
    o.memory_limit_mib = 2048;
    const RunResult run = run_program_at(setup.compile[0], setup.problem.lower(), o);
    cpu = run.cpu_seconds;
    if (run.exited && run.status == 0 && fs::is_regular_file(program, ec)) return true;
    r.compile_error = run.failure.empty() ? first_error(run.err + run.out) : run.failure;
    return false;
}

// The mutant's verdict on test t, under the problem's limits; `made` is its run there when
// it was made elsewhere.
Verdict verdict_on(const MutateSetup& setup, const std::string& program, size_t t,
                   const std::optional<std::string>& answer, RunResult& run, const RunResult* made) {
    RunOptions options = run_options(setup.limits);
    setup.tests[t].give_to(options);
    // A run that could not be made (no process, no directory: the machine, not the mutant)
    // is made again, here, so that it kills no mutant.
    if (made) run = *made;
    for (int attempt = 0; attempt < 3 && (!made || !run.failure.empty()); ++attempt) {
        run = run_program_at(program, setup.problem.lower(), options);
        if (run.failure.empty()) break;
    }
    Verdict v = judge(setup.solution, run, answer);
    const bool stopped = v == Verdict::memory_limit || v == Verdict::output_limit;
    if (!stopped && over_time(run, setup.limits.time)) v = Verdict::time_limit;
    return v;
}

// Runs the mutant on the tests in order until its second kill; `made`, when given, holds its
// runs made elsewhere, by test.
void judge_mutant(const MutateSetup& setup, const Answers& answers, MutantResult& r, double& cpu, int64_t& runs,
                  const std::map<size_t, RunResult>* made = nullptr) {
    const std::string program = program_of(setup, r.mutant);
    int32_t kills = 0;
    double slowest = 0;
    bool slow_near = false;
    for (size_t t : answers.order) {
        RunResult run;
        const auto there = made ? made->find(t) : std::map<size_t, RunResult>::const_iterator{};
        const Verdict v =
            verdict_on(setup, program, t, answers.answer[t], run, made && there != made->end() ? &there->second : nullptr);
        cpu += run.cpu_seconds;
        ++runs;
        if (v == Verdict::right) {
            if (run.cpu_seconds > slowest) {
                slowest = run.cpu_seconds;
                slow_near = near_time_limit(run, v, setup.limits.time);
            }
            continue;
        }
        if (++kills == 1) {
            r.status = Status::killed;
            r.test = setup.tests[t].name;
            r.verdict = v;
            r.cpu = run.cpu_seconds;
            r.near_limit = v == Verdict::time_limit && near_time_limit(run, v, setup.limits.time);
        } else {
            break;
        }
    }
    r.one_test = kills == 1;
    if (kills == 0) {
        r.status = Status::survived;
        r.cpu = slowest;
        r.near_limit = slow_near;
    }
}

StressSetup stress_setup(const MutateSetup& setup, const MutantResult& r, const problems::Request& options) {
    StressSetup s;
    s.solution = setup.solution;             // the mutant refuses under the solution's name
    s.reference = setup.problem.reference().name;
    s.solution_path = program_of(setup, r.mutant);
    s.reference_path = setup.reference_path;
    s.options = options;
    s.tests = setup.stress_tests;
    // The problem's limit, but never so small that a busy machine decides a verdict.
    s.time_limit = std::max(2.0 / kKillRatio, setup.limits.time);
    s.jobs = setup.jobs;
    // Stress stays here, hosts or not: its searches are short, a few hundred tests each, and
    // each use of the hosts costs logins and copies that would outweigh them.
    return s;
}

// The inputs of the runs handed to the hosts at once, at most (every run carries its test's
// bytes): the mutants go in chunks under it, so that pset's memory does not grow with them.
constexpr int64_t kHostChunkBytes = int64_t{256} << 20;

// The mutants of `chunk` judged on the hosts: each one's runs on every test that judges, made
// there, then judged here in the order of a judging made here. Returns the runs made there.
int64_t judge_chunk_on_hosts(const MutateSetup& setup, const Answers& answers, const std::vector<size_t>& chunk,
                             MutateResult& result) {
    std::vector<RunRequest> runs;
    std::vector<std::pair<size_t, size_t>> of;   // mutant, test
    for (const size_t i : chunk)
        for (const size_t t : answers.order) {
            RunOptions options = run_options(setup.limits);
            options.input = setup.tests[t].text();
            of.emplace_back(i, t);
            runs.push_back({program_of(setup, result.mutants[i].mutant), setup.problem.lower(), options});
        }
    std::vector<RunResult> made = run_all_on_hosts(runs, setup.hosts, setup.hosts_report, [&](size_t done, size_t total) {
        if (setup.progress) setup.progress(fmt::format("{}/{} runs of mutants on the hosts", done, total));
    });
    std::map<size_t, std::map<size_t, RunResult>> by_mutant;
    for (size_t k = 0; k < runs.size(); ++k) by_mutant[of[k].first].emplace(of[k].second, std::move(made[k]));
    for (const size_t i : chunk) {
        int64_t judged = 0;
        judge_mutant(setup, answers, result.mutants[i], result.judge_cpu, judged, &by_mutant[i]);
    }
    return static_cast<int64_t>(runs.size());
}

// The compiled mutants judged on the hosts, in chunks. Returns the runs made there.
int64_t judge_on_hosts(const MutateSetup& setup, const Answers& answers, const std::vector<char>& compiled,
                       MutateResult& result) {
    int64_t data = 0;                        // the bytes of the tests that judge: one mutant's inputs
    for (const size_t t : answers.order) data += setup.tests[t].bytes();
    const size_t per_chunk = static_cast<size_t>(std::max<int64_t>(1, kHostChunkBytes / std::max<int64_t>(data, 1)));
    int64_t runs = 0;
    std::vector<size_t> chunk;
    for (size_t i = 0; i < result.mutants.size(); ++i) {
        if (compiled[i]) chunk.push_back(i);
        if (!chunk.empty() && (chunk.size() == per_chunk || i + 1 == result.mutants.size())) {
            runs += judge_chunk_on_hosts(setup, answers, chunk, result);
            chunk.clear();
        }
    }
    return runs;
}

// Survivors that stress cannot tell from the reference become equivalent suspects.
void stress_survivors(const MutateSetup& setup, MutateResult& result) {
    if (setup.stress_tests <= 0 || setup.stress_options.empty()) return;
    const Clock::time_point start = Clock::now();
    for (MutantResult& r : result.mutants) {
        if (r.status != Status::survived) continue;
        if (setup.progress) setup.progress(fmt::format("stress of mutant {}", r.mutant.id));
        for (const problems::Request& options : setup.stress_options) {
            const StressResult s = stress(stress_setup(setup, r, options));
            if (s.found && !s.failure.reference) {
                r.found = s.smallest;
                r.found_verdict = s.failure.verdict;
                r.found_by = problems::command_line(options, false);
                break;
            }
        }
        if (r.found.empty()) r.status = Status::equivalent;
    }
    result.stress_wall = since(start);
}

std::string percent(double score) { return fmt::format("{:.0f} %", 100 * score); }

}  // namespace

bool near_time_limit(const RunResult& run, Verdict v, double limit) {
    if (v == Verdict::time_limit) return !run.timed_out && run.cpu_seconds <= (1 + kTimeMargin) * limit;
    return run.cpu_seconds * (1 + kTimeMargin) >= limit;
}

std::vector<problems::Request> stress_variants(const problems::Module& module) {
    std::vector<problems::Request> list = {problems::request(module.letter)};
    for (size_t i = 0; i < module.options.size(); ++i) {
        const problems::Option& o = module.options[i];
        if (o.size || o.fallback != int64_t{0}) continue;
        for (int64_t value : {o.high, o.low}) {
            if (value == 0) continue;
            problems::Request r = problems::request(module.letter);
            r.values[i] = value;
            if (problems::check_request(r).empty()) list.push_back(r);
        }
    }
    return list;
}

const char* status_name(Status s) {
    switch (s) {
    case Status::not_compiled: return "not compiled";
    case Status::killed: return "killed";
    case Status::survived: return "survived";
    case Status::equivalent: return "equivalent-suspect";
    }
    return "";
}

double Counts::score() const {
    return killed + survived == 0 ? 1.0 : static_cast<double>(killed) / static_cast<double>(killed + survived);
}

double Counts::score_with_found() const {
    return killed + survived == 0 ? 1.0
                                  : static_cast<double>(killed + killed_by_found) / static_cast<double>(killed + survived);
}

Counts count(const std::vector<MutantResult>& results, std::optional<Operator> op) {
    Counts c;
    for (const MutantResult& r : results) {
        if (op && r.mutant.op != *op) continue;
        ++c.mutants;
        c.not_compiled += r.status == Status::not_compiled;
        c.killed += r.status == Status::killed;
        c.survived += r.status == Status::survived;
        c.equivalent += r.status == Status::equivalent;
        c.killed_by_found += r.status == Status::survived && r.killed_by_found;
    }
    return c;
}

MutateResult run_mutants(const MutateSetup& setup, const std::vector<Mutant>& mutants) {
    const Clock::time_point start = Clock::now();
    MutateResult result;
    for (const Mutant& m : mutants) {
        result.mutants.emplace_back();
        result.mutants.back().mutant = m;
    }
    std::atomic<int64_t> runs{0};
    std::mutex mutex;
    {
        Pool pool(setup.jobs);
        const Answers answers = reference_answers(setup, pool, runs);
        // On hosts the mutants are all compiled first, here, and judged once all are there.
        const bool elsewhere = !setup.hosts.file.empty();
        std::vector<char> compiled(result.mutants.size(), 0);
        pool.each(
            result.mutants.size(),
            [&](size_t i) {
                double compile_cpu = 0, judge_cpu = 0;
                int64_t judged = 0;
                compiled[i] = compile(setup, result.mutants[i], compile_cpu);
                if (compiled[i] && !elsewhere) judge_mutant(setup, answers, result.mutants[i], judge_cpu, judged);
                if (!elsewhere && result.mutants[i].status != Status::survived)
                    remove_mutant(setup, result.mutants[i].mutant);
                std::lock_guard<std::mutex> lock(mutex);
                result.compile_cpu += compile_cpu;
                result.judge_cpu += judge_cpu;
                runs += judged;
            },
            [&](size_t done, size_t total) {
                if (setup.progress) setup.progress(fmt::format("{}/{} mutants, {:.1f} s", done, total, since(start)));
            });
        if (elsewhere) {
            runs += judge_on_hosts(setup, answers, compiled, result);
            for (const MutantResult& r : result.mutants)
                if (r.status != Status::survived) remove_mutant(setup, r.mutant);
        }
    }
    result.runs = runs.load();
    result.judge_wall = since(start);
    stress_survivors(setup, result);
    result.wall = since(start);
    return result;
}

void judge_found(const MutateSetup& setup, MutateResult& result) {
    std::vector<std::string> found;
    for (const MutantResult& r : result.mutants)
        if (!r.found.empty()) found.push_back(r.found);
    if (found.empty()) return;
    RunOptions options = run_options(setup.limits);
    std::vector<std::optional<std::string>> answers;
    for (const std::string& test : found) {
        options.input = test;
        answers.push_back(answer_of(run_program_at(setup.reference_path, setup.problem.lower(), options)));
    }
    MutateSetup on_found = setup;
    on_found.tests.clear();
    for (size_t k = 0; k < found.size(); ++k) on_found.tests.push_back({"found_" + std::to_string(k + 1), found[k]});
    Answers a;
    a.answer = answers;
    for (size_t k = 0; k < found.size(); ++k)
        if (answers[k]) a.order.push_back(k);
    Pool pool(setup.jobs);
    pool.each(result.mutants.size(), [&](size_t i) {
        MutantResult& r = result.mutants[i];
        if (r.status != Status::survived) return;
        MutantResult again;
        again.mutant = r.mutant;
        double cpu = 0;
        int64_t runs = 0;
        judge_mutant(on_found, a, again, cpu, runs);
        r.killed_by_found = again.status == Status::killed;
    });
}

std::string survivor_note(const MutateSetup& setup, const MutantResult& r) {
    if (r.found.empty()) return " (stress found no test)";
    const problems::Module* module = problems::find(setup.problem.letter);
    return fmt::format(" (stress `{}`: {} on a test of {}{}{})", r.found_by, facts(r.found_verdict).phrase,
                       module ? module->size_of(r.found) : "", r.kept.empty() ? "" : ", kept as " + r.kept,
                       r.killed_by_found ? "" : "; the found tests do not kill it");
}

namespace {

std::vector<std::string> counts_row(const std::string& name, const Counts& c) {
    return {name, std::to_string(c.mutants), std::to_string(c.killed), std::to_string(c.survived),
            std::to_string(c.equivalent), std::to_string(c.not_compiled), percent(c.score())};
}

// A row per operator that made mutants, then the whole, in columns fitted to their texts.
std::string operator_table(const MutateResult& result) {
    std::vector<std::vector<std::string>> rows = {
        {"operator", "mutants", "killed", "survived", "equivalent?", "no compile", "score"}};
    for (const OperatorFacts& f : operators())
        if (const Counts c = count(result.mutants, f.op); c.mutants) rows.push_back(counts_row(f.name, c));
    rows.push_back(counts_row("all", count(result.mutants)));
    std::vector<size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
    std::string out;
    for (const auto& row : rows) {
        for (size_t k = 0; k < row.size(); ++k)
            out += k == 0 ? fmt::format("{:<{}}", row[k], width[k]) : fmt::format("  {:>{}}", row[k], width[k]);
        out += "\n";
    }
    return out;
}

// "title:" and a line per mutant that `pick` takes, its one-line diff and `note`; nothing
// when it takes none.
std::string listed(const MutateResult& result, const std::string& title,
                   const std::function<bool(const MutantResult&)>& pick,
                   const std::function<std::string(const MutantResult&)>& note) {
    std::string lines;
    for (const MutantResult& r : result.mutants)
        if (pick(r))
            lines += fmt::format("  {} {} {}{}\n", r.mutant.id, operator_name(r.mutant.op), one_line_diff(r.mutant),
                                 note(r));
    return lines.empty() ? "" : title + ":\n" + lines;
}

}  // namespace

std::string render_mutate(const MutateSetup& setup, const MutateResult& result) {
    std::string out = fmt::format("Problem {} ({}): mutants of {}, judged on {} under {:g} s CPU and {} MiB\n",
                                  setup.problem.letter, setup.problem.folder, setup.solution,
                                  plural(setup.tests.size(), "test", "tests"), setup.limits.time,
                                  setup.limits.memory_mib);
    out += operator_table(result);
    out += listed(result, "survivors", [](const MutantResult& r) { return r.status == Status::survived; },
                  [&](const MutantResult& r) { return survivor_note(setup, r); });
    out += listed(result,
                  fmt::format("equivalent suspects (stress: no difference in {})",
                              plural(setup.stress_tests, "test", "tests")),
                  [](const MutantResult& r) { return r.status == Status::equivalent; },
                  [](const MutantResult&) { return std::string(); });
    out += listed(result, "kills resting on one test",
                  [](const MutantResult& r) { return r.status == Status::killed && r.one_test; },
                  [](const MutantResult& r) { return fmt::format(" (only {}: {})", r.test, facts(r.verdict).name); });
    out += listed(result, fmt::format("verdicts by time within {:.0f} % of the limit", 100 * kTimeMargin),
                  [](const MutantResult& r) { return r.near_limit; },
                  [](const MutantResult& r) {
                      return fmt::format(" ({} {:.2f} s CPU{})", status_name(r.status), r.cpu,
                                         r.status == Status::killed ? " on " + r.test : "");
                  });
    const Counts all = count(result.mutants);
    out += fmt::format("score {} ({} killed of {}){}\n", percent(all.score()), all.killed, all.killed + all.survived,
                       all.killed_by_found
                           ? fmt::format("; with the tests stress found: {}", percent(all.score_with_found()))
                           : std::string());
    out += fmt::format("{} in {:.1f} s wall: compiled and judged in {:.1f} s wall ({:.1f} s CPU of compiles, {} "
                       "{:.1f} s CPU), stress {:.1f} s wall, {}\n",
                       plural(result.mutants.size(), "mutant", "mutants"), result.wall, result.judge_wall,
                       result.compile_cpu, plural(result.runs, "run", "runs"), result.judge_cpu, result.stress_wall,
                       plural(setup.jobs, "job", "jobs"));
    return out;
}

std::string mutate_json(const MutateSetup& setup, const MutateResult& result) {
    nlohmann::json list = nlohmann::json::array();
    for (const MutantResult& r : result.mutants) {
        nlohmann::json m = {{"id", r.mutant.id},          {"operator", operator_name(r.mutant.op)},
                            {"line", r.mutant.line},       {"original", r.mutant.original},
                            {"replacement", r.mutant.replacement}, {"diff", one_line_diff(r.mutant)},
                            {"status", status_name(r.status)}};
        if (r.status == Status::not_compiled) m["compile_error"] = r.compile_error;
        if (r.status == Status::killed) {
            m["test"] = r.test;
            m["verdict"] = verdict_name(r.verdict);
            m["one_test"] = r.one_test;
        }
        if (r.status == Status::killed || r.status == Status::survived) {
            m["cpu"] = r.cpu;
            m["near_limit"] = r.near_limit;
        }
        if (!r.found.empty()) {
            m["found"] = r.found;
            m["found_verdict"] = verdict_name(r.found_verdict);
            m["found_by"] = r.found_by;
            m["killed_by_found"] = r.killed_by_found;
            if (!r.kept.empty()) m["kept"] = r.kept;
        }
        list.push_back(m);
    }
    nlohmann::json ops = nlohmann::json::object();
    auto counts_json = [](const Counts& c) {
        return nlohmann::json{{"mutants", c.mutants},   {"killed", c.killed},         {"survived", c.survived},
                              {"equivalent", c.equivalent}, {"not_compiled", c.not_compiled}, {"score", c.score()}};
    };
    for (const OperatorFacts& f : operators())
        if (const Counts c = count(result.mutants, f.op); c.mutants) ops[f.name] = counts_json(c);
    const Counts all = count(result.mutants);
    nlohmann::json j = {{"problem", setup.problem.letter},
                        {"solution", setup.solution},
                        {"tests", setup.tests.size()},
                        {"operators", ops},
                        {"total", counts_json(all)},
                        {"score", all.score()},
                        {"score_with_found", all.score_with_found()},
                        {"mutants", list},
                        {"seconds", {{"wall", result.wall}, {"judge_wall", result.judge_wall}, {"compile_cpu", result.compile_cpu},
                                     {"judge_cpu", result.judge_cpu}, {"stress_wall", result.stress_wall}}},
                        {"runs", result.runs}};
    return json_text(j);
}

}  // namespace mutation
