#include "timing.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <map>
#include <ostream>
#include <cctype>
#include <thread>

#include "host.hpp"
#include "runner.hpp"
#include "text.hpp"

using problems::text::plural;

namespace fs = std::filesystem;

namespace data {

namespace {

constexpr double kNear = 0.8;                // cells within 80 % of a bound are run again
constexpr double kNoisy = 0.10;              // a spread above 10 % (and 10 ms): more runs, and a warning
constexpr double kNoisySeconds = 0.01;
constexpr double kAcceptedCap = 60;          // CPU seconds: a run that must pass and takes longer fits no limit
constexpr double kBinding = 4;               // x the limit: a run that must time out beyond it is run once

// One solution on one test, and the CPU seconds of each of its runs.
struct Cell {
    size_t solution = 0, test = 0;
    std::vector<double> times;
    bool at_cap = false;
    bool known = false;                      // its one time is of a run made elsewhere (TimeOptions::known)
    double worst(bool slowest) const {
        return slowest ? *std::max_element(times.begin(), times.end()) : *std::min_element(times.begin(), times.end());
    }
    double spread() const {
        const double low = worst(false), high = worst(true);
        return low > 0 ? (high - low) / low : 0;
    }
    bool noisy() const { return spread() > kNoisy && worst(true) - worst(false) > kNoisySeconds; }
};

struct Problem_data {
    const Problem* problem = nullptr;
    std::string bin;
    std::vector<std::string> names, inputs;  // the valid tests
    std::vector<int32_t> cpus;               // one worker on each, its runs pinned to it
    const TimeOptions* options = nullptr;
};

// A timed run of a cell, on CPU `cpu` (-1: wherever it is made).
RunRequest cell_request(const Problem_data& d, const Cell& c, double cap, int32_t cpu) {
    RunOptions run;
    run.input = d.inputs[c.test];
    run.cpu_limit = cap;
    run.time_limit = 2 * cap + 1;            // a program that sleeps ends here
    run.memory_limit_mib = 0;
    run.cpu = cpu;
    run.isolated = true;
    return {(fs::path(d.bin) / d.problem->solutions[c.solution].name).string(), d.problem->lower(), run};
}

// A run's time, or -1 when it was stopped at the cap.
double seconds_of(const RunResult& r, double cap) { return r.timed_out || r.cpu_seconds >= cap ? -1.0 : r.cpu_seconds; }

// Runs every cell `times` more times on the hosts; their times come back scaled to this
// machine's.
void run_cells_on_hosts(const Problem_data& d, const std::vector<Cell*>& cells, std::vector<std::pair<Cell*, double>>& done,
                        double cap, const std::string& step) {
    const TimeOptions& o = *d.options;
    std::vector<RunRequest> runs;
    for (size_t k = 0; k < done.size(); ++k) runs.push_back(cell_request(d, *cells[k % cells.size()], cap, -1));
    const std::vector<RunResult> made = run_all_on_hosts(runs, o.hosts, o.hosts_report, [&](size_t n, size_t total) {
        if (o.progress) o.progress(fmt::format("problem {}: {}, {}/{} runs on the hosts", d.problem->letter, step, n, total));
    });
    for (size_t k = 0; k < done.size(); ++k) done[k] = {cells[k % cells.size()], seconds_of(made[k], cap)};
}

// Runs every cell `times` more times: one run at a time on each CPU of `d.cpus`, while nothing
// else of pset runs (or on the hosts). `step` names the work on the progress line.
void run_cells(const Problem_data& d, const std::vector<Cell*>& cells, int32_t times, double cap,
               const std::string& step) {
    std::vector<std::pair<Cell*, double>> done(cells.size() * static_cast<size_t>(times));
    std::atomic<size_t> next{0}, finished{0};
    const TimeOptions& o = *d.options;
    auto worker = [&](int32_t cpu) {
        for (size_t k; (k = next++) < done.size();) {
            Cell* c = cells[k % cells.size()];
            const RunRequest r = cell_request(d, *c, cap, cpu);
            done[k] = {c, seconds_of(o.run ? o.run(r.program, r.letter, r.options)
                                           : run_program_at(r.program, r.letter, r.options),
                                     cap)};
            const size_t n = ++finished;
            if (o.progress)
                o.progress(fmt::format("problem {}: {}, {}/{} runs", d.problem->letter, step, n, done.size()));
        }
    };
    if (!o.hosts.file.empty()) {
        run_cells_on_hosts(d, cells, done, cap, step);
    } else {
        std::vector<std::thread> workers;
        for (const int32_t cpu : d.cpus) workers.emplace_back(worker, cpu);
        for (std::thread& w : workers) w.join();
    }
    for (const auto& [c, seconds] : done) {
        if (seconds < 0) c->at_cap = true;
        c->times.push_back(seconds < 0 ? cap : seconds);
    }
}

// The cells of `solutions` on every test, each run once (or its known time taken).
std::vector<Cell> first_runs(const Problem_data& d, const std::vector<size_t>& solutions, double cap) {
    std::vector<Cell> cells;
    for (size_t s : solutions)
        for (size_t t = 0; t < d.inputs.size(); ++t) {
            const auto known = d.options->known.find({d.problem->solutions[s].name, d.names[t]});
            if (known == d.options->known.end()) cells.push_back({s, t, {}, false, false});
            else cells.push_back({s, t, {known->second}, false, true});
        }
    std::vector<Cell*> all;
    for (Cell& c : cells)
        if (!c.known) all.push_back(&c);
    if (!all.empty()) run_cells(d, all, 1, cap, "must pass, every test");
    return cells;
}

// Runs the cells near the bound again (`runs` in all, twice that when they spread widely); a
// known time is replaced by runs of its own.
void settle(const Problem_data& d, const std::vector<Cell*>& near, int32_t runs, double cap, const std::string& side) {
    std::vector<Cell*> known, timed_here;
    for (Cell* c : near) {
        if (!c->known) {
            timed_here.push_back(c);
            continue;
        }
        c->times.clear();
        c->known = false;
        known.push_back(c);
    }
    if (!known.empty()) run_cells(d, known, std::max(runs, 1), cap, side + ", near the bound");
    if (near.empty() || runs <= 1) return;
    if (!timed_here.empty()) run_cells(d, timed_here, runs - 1, cap, side + ", again near the bound");
    std::vector<Cell*> noisy;
    for (Cell* c : near)
        if (c->noisy()) noisy.push_back(c);
    if (!noisy.empty()) run_cells(d, noisy, runs, cap, side + ", again where the runs spread");
}

Timed timed(const Problem_data& d, const Cell& c, bool slowest) {
    return {d.problem->solutions[c.solution].name, d.names[c.test], c.worst(slowest), c.at_cap,
            static_cast<int32_t>(c.times.size()), c.spread(), c.noisy(), c.worst(false), c.worst(true)};
}

// The slowest cell of those that must pass, after settling.
std::optional<Timed> slowest_accepted(const Problem_data& d, std::vector<Cell>& cells, const TimeOptions& o) {
    if (cells.empty()) return std::nullopt;
    auto slowest = [&] {
        return &*std::max_element(cells.begin(), cells.end(),
                                  [](const Cell& a, const Cell& b) { return a.worst(true) < b.worst(true); });
    };
    std::vector<Cell*> near;
    const double top = slowest()->worst(true);
    for (Cell& c : cells)
        if (c.worst(true) >= kNear * top && top > 0) near.push_back(&c);
    settle(d, near, o.runs, kAcceptedCap, "must pass");
    // A known time that now leads is timed here too, with the known ones near it.
    while (slowest()->known) {
        std::vector<Cell*> more;
        const double lead = slowest()->worst(true);
        for (Cell& c : cells)
            if (c.known && c.worst(true) >= kNear * lead) more.push_back(&c);
        settle(d, more, o.runs, kAcceptedCap, "must pass");
    }
    return timed(d, *slowest(), true);
}

// The cells of the solutions that must time out. Only a solution's slowest test counts, so
// each is first run on the largest test, and on the others only when that run ended before
// the cap.
std::vector<Cell> slow_runs(const Problem_data& d, const std::vector<size_t>& solutions, double cap) {
    if (d.inputs.empty()) return {};
    std::vector<size_t> by_size(d.inputs.size());
    for (size_t t = 0; t < by_size.size(); ++t) by_size[t] = t;
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](size_t a, size_t b) { return d.inputs[a].size() > d.inputs[b].size(); });
    std::vector<Cell> cells;
    for (size_t s : solutions) cells.push_back({s, by_size[0], {}, false, false});
    std::vector<Cell*> first;
    for (Cell& c : cells) first.push_back(&c);
    if (!first.empty()) run_cells(d, first, 1, cap, "must time out, the largest test");
    std::vector<Cell> rest;
    for (const Cell& c : std::vector<Cell>(cells))
        if (!c.at_cap)
            for (size_t k = 1; k < by_size.size(); ++k) rest.push_back({c.solution, by_size[k], {}, false, false});
    std::vector<Cell*> more;
    for (Cell& c : rest) more.push_back(&c);
    if (!more.empty()) run_cells(d, more, 1, cap, "must time out, the other tests");
    cells.insert(cells.end(), rest.begin(), rest.end());
    return cells;
}

// Of each solution that must time out its slowest test; of those the fastest, after settling.
std::optional<Timed> fastest_timed_out(const Problem_data& d, std::vector<Cell>& cells, double cap, double limit,
                                       const TimeOptions& o) {
    if (cells.empty()) return std::nullopt;
    auto bound = [&]() -> Cell* {
        std::map<size_t, Cell*> slowest_of;
        for (Cell& c : cells) {
            Cell*& s = slowest_of[c.solution];
            if (!s || c.worst(false) > s->worst(false)) s = &c;
        }
        Cell* fastest = nullptr;
        for (const auto& [solution, c] : slowest_of)
            if (!fastest || c->worst(false) < fastest->worst(false)) fastest = c;
        return fastest;
    };
    const Cell* first = bound();
    // Far above the limit the bound cannot bind: its cells are run again only when it is near.
    if (!first->at_cap && first->worst(false) < kBinding * limit) {
        std::vector<Cell*> near;
        for (Cell& c : cells)
            if (!c.at_cap && c.worst(false) >= kNear * first->worst(false)) near.push_back(&c);
        settle(d, near, o.runs, cap, "must time out");
    }
    return timed(d, *bound(), false);
}

std::string seconds_text(double s, const TimeLimitRule& rule) {
    // Decimals follow from the resolution: 0.01 gives 2, 0.1 gives 1, and 1 or more gives 0. The
    // small subtraction keeps a logarithm that lands just above a whole number from adding a
    // digit.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(rule.resolution) - 1e-9)));
    return fmt::format("{:.{}f}", s, decimals);
}

std::string runs_text(const Timed& t, bool slowest) {
    if (t.runs == 1) return t.at_cap ? "stopped at the cap" : "one run";
    return fmt::format("the {} of {} runs, {:.3f} to {:.3f} s, spread {:.0f} %{}", slowest ? "slowest" : "fastest",
                       t.runs, t.fastest, t.slowest, 100 * t.spread, t.noisy ? ", noisy: is the machine busy?" : "");
}

// Binary mode keeps line endings as they are, since the text may be written back. A file that
// cannot be opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Say 0.83 s accepted with ratio 2, 9 s timed out with ratio 3, and a resolution of 0.5: low is
// 1.66, high is 3, k is 4 and the limit 2.0, which fits. Had the slow side taken 5.4 s, high would
// be 1.8 and no limit would be set. With no accepted time, low is 0 and the limit is one step of
// the resolution.
Derivation derive(const TimeLimitRule& rule, const std::optional<Timed>& accepted,
                  const std::optional<Timed>& timed_out) {
    Derivation d;
    d.accepted = accepted;
    d.timed_out = timed_out;
    d.low = accepted ? accepted->seconds * rule.accepted_ratio : 0;
    if (timed_out) d.high = timed_out->seconds / rule.timed_out_ratio;
    // The smallest multiple k * resolution, k >= 1, at least `low` (a hair of rounding spared).
    const double k = std::max(1.0, std::ceil(d.low / rule.resolution - 1e-9));
    const double limit = k * rule.resolution;
    // The true time is unknown beyond the cap, so `low` is too small to build a limit on; the
    // caller gets the bounds without a limit.
    if (accepted && accepted->at_cap) return d;
    if (!d.high || limit <= *d.high * (1 + 1e-12)) d.limit = limit;
    return d;
}

std::string limit_text(double seconds, const TimeLimitRule& rule) { return seconds_text(seconds, rule) + " s"; }

std::string interval_text(const Derivation& d, const TimeLimitRule& rule) {
    // Starts from the rounded limit when there is one, otherwise from the raw lower bound.
    const std::string low = limit_text(d.limit.value_or(d.low), rule);
    if (!d.high) return low + " up (no solution must time out)";
    // `high` is set from `timed_out` alone, so having passed the check above, `timed_out` is
    // present. A time at the cap is a lower bound, and so are the bound and the slack computed
    // from it.
    const char* at_least = d.timed_out->at_cap ? "at least " : "";
    std::string text = fmt::format("{} to {}{:.2f} s", low, at_least, *d.high);
    if (d.limit) text += fmt::format(" (slack {}x{:.1f})", at_least, *d.high / *d.limit);
    return text;
}

// Needs `accepted` to be set; time_limits checks that before calling.
std::string accepted_text(const Derivation& d, const TimeLimitRule& rule) {
    const Timed& t = *d.accepted;
    return fmt::format("{} on {}: {:.3f} s ({}) x {:g} = {:.3f} s{}", t.solution, t.test, t.seconds, runs_text(t, true),
                       rule.accepted_ratio, d.low, t.at_cap ? ": stopped at the cap, so it fits no limit" : "");
}

// Needs `timed_out` to be set, which in a Derivation from derive means `high` is set too.
std::string timed_out_text(const Derivation& d, const TimeLimitRule& rule) {
    const Timed& t = *d.timed_out;
    return fmt::format("{} on {}: {}{:.3f} s ({}) / {:g} = {}{:.3f} s", t.solution, t.test, t.at_cap ? "at least " : "",
                       t.seconds, runs_text(t, false), rule.timed_out_ratio, t.at_cap ? "at least " : "", *d.high);
}

std::string placement_text(Placement where) {
    switch (where) {
        case Placement::below: return "below the feasible interval";
        case Placement::above: return "above the feasible interval";
        case Placement::beyond_measured: return "above the measured bound, which is only a lower bound";
        case Placement::inside: break;
    }
    return "inside the feasible interval";
}

namespace {

// Where `key` ("letter", "limits", ...) stands as a key in text[from, to): the position after
// its ':' and the blanks that follow, or npos.
size_t after_key(const std::string& text, const std::string& key, size_t from, size_t to) {
    // npos is the largest size_t, so `at < to` also ends the loop when nothing more is found.
    for (size_t at = text.find('"' + key + '"', from); at < to; at = text.find('"' + key + '"', at + 1)) {
        size_t i = at + key.size() + 2;
        while (i < to && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // A quoted word without a colon is a value that happens to equal the key, so the search
        // goes on.
        if (i >= to || text[i] != ':') continue;
        ++i;
        while (i < to && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        return i;
    }
    return std::string::npos;
}

}  // namespace

// Edits the text in place instead of parsing and printing it, so the rest of the file keeps its
// layout. A letter that is not found leaves the text unchanged.
std::string with_time_limit(const std::string& text, const std::string& letter, double seconds) {
    const std::string value = fmt::format("{}", seconds), quoted = '"' + letter + '"';
    size_t start = 0;
    for (;;) {
        // `start` lies past the key just found, so each round moves on to the next problem's
        // letter.
        start = after_key(text, "letter", start, text.size());
        if (start == std::string::npos) return text;
        if (text.compare(start, quoted.size(), quoted) == 0) break;
    }
    // The problem's stretch runs from its letter to the next "letter" or the end of the text,
    // which keeps the edit out of the following problem. It relies on "limits" coming after
    // "letter".
    const size_t end = std::min(text.size(), text.find("\"letter\"", start));
    std::string s = text;
    const size_t limits = after_key(s, "limits", start, end);
    if (limits == std::string::npos || s[limits] != '{') {
        // Placed right after the letter's value, so the leading comma is right whether or not more
        // keys follow.
        s.insert(start + quoted.size(), ", \"limits\": {\"time\": " + value + "}");
        return s;
    }
    const size_t close = std::min(end, s.find('}', limits));
    const size_t time = after_key(s, "time", limits, close);
    if (time == std::string::npos) {
        // The comma depends on what is there: {} becomes {"time": 1.5}, while {"memory": 256}
        // becomes {"time": 1.5, "memory": 256}.
        s.insert(limits + 1, "\"time\": " + value + (s.find_first_not_of(" \n\t", limits + 1) == close ? "" : ", "));
        return s;
    }
    const size_t number_end = s.find_first_not_of("+-0123456789.eE", time);
    s.replace(time, number_end - time, value);
    return s;
}

ProblemTiming time_problem(const TimeLimitRule& rule, const TestFolder& f, const TimeOptions& o, std::ostream& err) {
    ProblemTiming timing;
    Problem_data d;
    d.problem = f.problem;
    d.bin = o.bin;
    d.options = &o;
    d.cpus = o.cpus.empty() ? one_cpu_per_core(usable_cpu_list()) : o.cpus;
    d.cpus.resize(std::min(d.cpus.size(), static_cast<size_t>(std::max(1, o.jobs))));
    for (const auto& [name, path] : read_folder(f.dir).tests) {
        const std::string input = read_file(path);
        if (const std::optional<problems::Fault> fault = o.contract(*f.problem, input)) {
            err << "pset time: problem " << f.problem->letter << ": test " << name
                << " is invalid and not timed: " << fault->text() << "\n";
            continue;
        }
        d.names.push_back(name);
        d.inputs.push_back(input);
    }
    timing.tests = d.inputs.size();
    // A program that is not built has no time: it bounds neither side.
    std::vector<size_t> must_pass, must_time_out;
    for (size_t s = 0; s < f.problem->solutions.size(); ++s) {
        const Solution& solution = f.problem->solutions[s];
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(o.bin) / solution.name, ec)) {
            timing.not_built.push_back(solution.name);
            continue;
        }
        if (!solution.permitted.count(Verdict::time_limit)) must_pass.push_back(s);
        if (solution.required.count(Verdict::time_limit)) must_time_out.push_back(s);
    }
    std::vector<Cell> passing = first_runs(d, must_pass, kAcceptedCap);
    const std::optional<Timed> accepted = slowest_accepted(d, passing, o);
    const Derivation first = derive(rule, accepted, std::nullopt);
    // The cap lets a run that must time out show at least twice the limit's margin.
    const double cap = std::max(o.cap, 2 * rule.timed_out_ratio * first.limit.value_or(0));
    std::vector<Cell> slow = slow_runs(d, must_time_out, cap);
    timing.derivation = derive(rule, accepted, fastest_timed_out(d, slow, cap, first.limit.value_or(0), o));
    return timing;
}

Placement place(const Derivation& d, double limit) {
    constexpr double kHair = 1e-9;           // the rounding of a limit read from a file
    if (limit < d.low - kHair) return Placement::below;
    if (d.high && limit > *d.high + kHair) return d.timed_out->at_cap ? Placement::beyond_measured : Placement::above;
    return Placement::inside;
}

int time_limits(const SolutionsFile& file, const std::vector<TestFolder>& chosen, const TimeOptions& o,
                std::ostream& out, std::ostream& err) {
    int status = 0;
    std::map<std::string, std::string> texts;   // the files that hold the problems, as changed
    const TimeLimitRule& rule = file.rule;
    for (const TestFolder& f : chosen) {
        // What the hosts did for this problem, shown in its block; the whole goes to the caller.
        HostsReport hosts;
        TimeOptions here = o;
        here.hosts_report = &hosts;
        const ProblemTiming timing = time_problem(rule, f, here, err);
        if (o.hosts_report) add_report(*o.hosts_report, hosts);
        if (o.progress) o.progress("");
        if (!timing.not_built.empty()) {
            status = 1;
            err << fmt::format("pset time: problem {}: not built, so not timed: {}\n", f.problem->letter,
                               fmt::join(timing.not_built, ", "));
        }
        const Derivation& result = timing.derivation;
        out << fmt::format("problem {}: {}, ", f.problem->letter, plural(timing.tests, "test", "tests"));
        const std::string scaled = scaling_text(hosts);
        // Without a run that must pass there is nothing to measure a limit by.
        if (!result.accepted) {
            status = 1;
            out << (timing.tests == 0 ? "no test to time" : "no solution that must pass was timed")
                << ", so no time limit" << (o.write ? " (nothing written)" : "") << "\n";
            continue;
        }
        if (result.limit)
            out << "time limit " << limit_text(*result.limit, rule) << "; feasible from " << interval_text(result, rule);
        else {
            status = 1;
            out << "no time limit is feasible";
        }
        out << "\n";
        if (!scaled.empty()) out << "  " << scaled << "\n";
        if (result.accepted) out << "  must pass:     " << accepted_text(result, rule) << "\n";
        if (result.timed_out) out << "  must time out: " << timed_out_text(result, rule) << "\n";
        if (!result.limit) continue;
        const std::string stored = f.problem->time_limit > 0 ? limit_text(f.problem->time_limit, rule) : "none";
        const bool same = f.problem->time_limit > 0 && std::fabs(f.problem->time_limit - *result.limit) < 1e-9;
        const Placement where = f.problem->time_limit > 0 ? place(result, f.problem->time_limit) : Placement::inside;
        if (o.write && !same) {
            if (!texts.count(f.problem->file)) texts[f.problem->file] = read_all(f.problem->file);
            texts[f.problem->file] =
                with_time_limit(texts[f.problem->file], f.problem->letter, std::stod(seconds_text(*result.limit, rule)));
        }
        // A limit that the times rule out is a finding, unless it is replaced now.
        if (!o.write && (where == Placement::below || where == Placement::above)) status = 1;
        out << "  " << f.problem->file << ": " << stored << (where == Placement::inside ? "" : ", " + placement_text(where))
            << (same ? " (the same)" : o.write ? ", now " + limit_text(*result.limit, rule) : " (--write stores the limit)")
            << "\n"
            << std::flush;
    }
    for (const auto& [path, text] : texts) {
        try {
            if (text != read_all(path)) replace_file(path, text);
        } catch (const std::exception& e) {
            err << "pset time: " << e.what() << "\n";
            return 2;
        }
    }
    return status;
}

}  // namespace data
