#include "stress.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <fmt/format.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

#include "judge.hpp"
#include "layout.hpp"
#include "limits.hpp"
#include "pool.hpp"
#include "text.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using problems::text::plural;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Points tried at once when a number is lowered: a fixed count, so that the steps taken do
// not depend on the number of jobs.
constexpr int kPointsPerRound = 8;
// Shrinking stops after this many tests (each one run of both programs).
constexpr int64_t kShrinkTries = 20000;

std::string letter_file(const StressSetup& setup) { return setup.options.problem->lower(); }

// Inside the contract, and of the kind of test that the options ask for.
bool inside(const problems::Request& options, const std::string& test) {
    // The kind is checked after the contract, and not at all for a test outside it. Cuts and
    // lowered numbers may leave either, so each candidate comes through here before a program is
    // run on it.
    return !options.problem->check_test(test) &&
           options.problem->check_kind(test, problems::resolved(options)).empty();
}

// The shrinking of one failing test, kept in `current`.
struct Shrinking {
    const problems::Request& options;
    Pool& pool;
    const std::function<bool(const std::string&)>& fails;
    const std::function<void(const std::string&)>& progress;
    size_t tests_per_rung;
    const std::atomic<bool>* interrupt;
    std::string current;
    int64_t tries = 0;
    Clock::time_point start = Clock::now();

    void tick() const {
        if (progress)
            progress(fmt::format("shrinking: {}, now {}, {:.1f} s", plural(tries, "test", "tests"),
                                 options.problem->size_of(current), since(start)));
    }

    bool out_of_tries() const { return tries >= kShrinkTries || (interrupt && *interrupt); }

    // The first of `count` candidates (make(i) writes candidate i) that stays inside the
    // contract and still fails; it becomes the current test.
    std::optional<size_t> first_failing(size_t count, const std::function<std::string(size_t)>& make) {
        if (out_of_tries() || count == 0) return std::nullopt;
        std::mutex mutex;
        // Several candidates may be under test when one fails, so more than one text can arrive;
        // the index the pool returns picks the one to keep.
        std::map<size_t, std::string> failing;   // the candidates that failed, by index
        // Kept apart from tries until the pool is done. The stop condition adds the two, and tests
        // already running can carry the total a little past kShrinkTries.
        std::atomic<int64_t> used{0};
        const std::optional<size_t> hit = pool.first(
            count,
            [&](size_t i) {
                // Runs on the workers, so make has to bear calls from several threads at once.
                std::string text = make(i);
                if (!inside(options, text)) return false;
                ++used;
                if (!fails(text)) return false;
                std::lock_guard<std::mutex> lock(mutex);
                failing.emplace(i, std::move(text));
                return true;
            },
            [&] { return tries + used >= kShrinkTries || (interrupt && *interrupt); }, [&] { tick(); });
        tries += used;
        if (hit) current = std::move(failing[*hit]);
        return hit;
    }

    std::optional<size_t> first_failing(const std::vector<std::string>& candidates) {
        return first_failing(candidates.size(), [&](size_t i) { return candidates[i]; });
    }

    // Smaller tests from smaller generator options: the rungs from the smallest up, each
    // with seeds of its own, until one fails.
    std::optional<problems::Request> through_generator(const problems::Request& first) {
        const std::vector<problems::Request> rungs = problems::smaller_requests(first);
        for (size_t rung = 0; rung < rungs.size() && !out_of_tries(); ++rung) {
            // Seeds depend on the first seed, the rung and k alone, so request(*hit) rebuilds the
            // failing request without its having been kept. The + 1 is there because test_seed
            // counts from 1.
            const uint64_t base = test_seed(first.seed, static_cast<int64_t>(rung) + 1);
            auto request = [&](size_t k) {
                problems::Request r = rungs[rung];
                r.seed = test_seed(base, static_cast<int64_t>(k) + 1);
                return r;
            };
            // The rungs grow, so the first one that fails gives the smallest test.
            const std::optional<size_t> hit =
                first_failing(tests_per_rung, [&](size_t k) { return problems::generate(request(k)); });
            if (hit) return request(*hit);
        }
        return std::nullopt;
    }

    // Moves number `index` towards its floor as far as the failure stays, a few points at
    // once: the points below the nearest failing one did not fail, so the next round
    // searches between them.
    bool lower_number(size_t index) {
        const std::vector<problems::Number> list = options.problem->numbers(current);
        if (index >= list.size()) return false;
        // value is the lowest number known to fail so far, seen from the floor, and low the end of
        // the range still open. Each round brings them closer, and the loop ends when they meet.
        int64_t value = list[index].value, low = list[index].floor;
        bool moved = false;
        while (value != low && !out_of_tries()) {
            // The difference of two int64_t values can overflow, and so can seven times a span
            // above about 1.3e18; 128 bits hold both.
            const __int128 span = static_cast<__int128>(value) - low;
            std::vector<int64_t> points;
            for (int t = 0; t < kPointsPerRound; ++t) {
                // From 0 to 100 the points are 0, 12, 25, 37, 50, 62, 75 and 87. If 37 is the
                // first to fail, the next round searches 26 to 37. Points run from the floor side
                // towards the value, so the failing one nearest the floor wins; a value below its
                // floor gives a negative span and the same order.
                const int64_t p = static_cast<int64_t>(low + span * t / kPointsPerRound);
                // A short span repeats points: 0 to 3 gives 0, 0, 0, 1, 1, 1, 2, 2, of which 0, 1
                // and 2 remain. As value differs from low, low itself is in the list, so it is not
                // empty.
                if (p != value && (points.empty() || p != points.back())) points.push_back(p);
            }
            std::vector<std::string> candidates;
            for (int64_t p : points) candidates.push_back(options.problem->with_number(current, index, p));
            const std::optional<size_t> hit = first_failing(candidates);
            const auto towards_value = [&](int64_t p) { return value > p ? p + 1 : p - 1; };
            if (hit) {
                moved = true;
                if (*hit > 0) low = towards_value(points[*hit - 1]);
                value = points[*hit];
                if (*hit == 0) low = value;
            } else {
                // None failed: from 0 to 100 the search goes on at 88, and if nothing lower fails,
                // low reaches the value itself.
                low = towards_value(points.back());
            }
        }
        return moved;
    }

    // Cuts as long as one keeps failing, then every number lowered; again until neither
    // changes the test. After a cut the next search begins at the same place of the list
    // (the cuts before it failed a moment ago) and comes round to the start at the end.
    void step_by_step() {
        for (bool changed = true; changed && !out_of_tries();) {
            changed = false;
            for (size_t from = 0;;) {
                const problems::Steps cuts = options.problem->smaller_tests(current);
                // The new list may be shorter, and an empty one must not reach the modulo;
                // first_failing returns on a count of 0 before calling make.
                from = cuts.count ? from % cuts.count : 0;
                // With 10 cuts and from at 7 the order is 7, 8, 9, then 0 to 6; a hit at i = 4 is
                // cut 1, where the next search begins.
                const std::optional<size_t> hit =
                    first_failing(cuts.count, [&](size_t i) { return cuts.make((from + i) % cuts.count); });
                if (!hit) break;
                from = (from + *hit) % cuts.count;
                changed = true;
            }
            const size_t count = options.problem->numbers(current).size();
            // The call stands before the ||, so it is made even when changed is already true.
            // Lowering one number may leave fewer of them; lower_number turns away an index past
            // the end.
            for (size_t i = 0; i < count; ++i) changed = lower_number(i) || changed;
        }
    }
};

std::string indented(const std::string& text) {
    if (text.empty()) return "    (empty)\n";
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out += "    " + line + "\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// What a program did on a test: its answer, or how it ended.
std::string outcome(const RunResult& run, const std::string& letter) {
    // A run with an answer may still have written no file or an empty one, and the two are told
    // apart. A run without an answer is shown by how it ended and the first line of its error
    // text; with no line break find gives npos and substr takes it whole.
    if (const std::optional<std::string> answer = answer_of(run)) {
        if (!run.has_output) return "    (no " + letter + ".out)\n";
        if (answer->empty()) return "    (" + letter + ".out is empty)\n";
        return indented(*answer);
    }
    const std::string err = run.err.substr(0, run.err.find('\n'));
    return "    (" + describe_end(run) + (err.empty() ? "" : ": " + err) + ")\n";
}

const char* phrase(Verdict v) { return facts(v).phrase; }

}  // namespace

// The index counts from 1, and test 3 starts two steps on from the seed. Reaching a test directly,
// without drawing those before it, lets workers take them in any order and a later run repeat one.
// The arithmetic is unsigned, so it wraps instead of overflowing.
uint64_t test_seed(uint64_t seed, int64_t index) {
    // Rng's k-th number is the first one of an Rng started k - 1 steps further on.
    return Rng(seed + static_cast<uint64_t>(index - 1) * 0x9E3779B97F4A7C15ull).next();
}

namespace {

// The two runs of a test, the reference first.
std::vector<RunRequest> trial_requests(const StressSetup& setup, const std::string& input) {
    RunOptions options = time_options(setup.time_limit);
    options.input = input;
    const std::string letter = letter_file(setup);
    return {{setup.reference_path, letter, options}, {setup.solution_path, letter, options}};
}

// The pair judged, wherever its runs were made.
Trial judged(const StressSetup& setup, RunResult reference, RunResult solution) {
    Trial t;
    t.reference = std::move(reference);
    t.solution = std::move(solution);
    const std::optional<std::string> answer = answer_of(t.reference);
    if (!answer) {
        t.failure = Failure{true, judge(setup.reference, t.reference, std::nullopt)};
        return t;
    }
    Verdict v = judge(setup.solution, t.solution, answer);
    // More CPU time than the limit is a time limit, as in the matrix, though the run ended.
    const bool stopped = v == Verdict::memory_limit || v == Verdict::output_limit;
    if (!stopped && over_time(t.solution, setup.time_limit)) v = Verdict::time_limit;
    if (v != Verdict::right) t.failure = Failure{false, v};
    return t;
}

// Tests per host slot in a chunk of a search on hosts: a batch of a few dozen pairs of runs
// pays for its login and its copies.
constexpr size_t kTestsPerSlot = 100;

// The search on hosts: chunks of tests in order, each test's pair of runs made there;
// the first failing test of a chunk (that is not passed over) ends it. Returns its index, its
// trial in `failing`, its input in `inputs`.
std::optional<size_t> search_on_hosts(const StressSetup& setup, size_t budget, StressResult& result,
                                      std::map<size_t, Trial>& failing, std::map<size_t, std::string>& inputs,
                                      Clock::time_point start) {
    const size_t chunk = host_slots(setup.hosts.file) * kTestsPerSlot;
    for (size_t from = 0; from < budget; from += chunk) {
        if ((setup.seconds > 0 && since(start) >= setup.seconds) || (setup.interrupt && *setup.interrupt)) break;
        const size_t count = std::min(chunk, budget - from);
        std::vector<std::string> tests(count);
        std::vector<RunRequest> runs;
        for (size_t k = 0; k < count; ++k) {
            problems::Request request = setup.options;
            request.seed = test_seed(setup.seed, static_cast<int64_t>(from + k) + 1);
            tests[k] = problems::generate(request);
            const std::vector<RunRequest> pair = trial_requests(setup, tests[k]);
            runs.insert(runs.end(), pair.begin(), pair.end());
        }
        std::vector<RunResult> made = run_all_on_hosts(runs, setup.hosts, setup.hosts_report, [&](size_t done, size_t) {
            if (setup.progress)
                setup.progress(fmt::format("{} on the hosts, {:.1f} s", plural(static_cast<int64_t>(from + done / 2), "test", "tests"),
                                           since(start)));
        });
        for (size_t k = 0; k < count; ++k) {
            ++result.tests;
            Trial trial = judged(setup, std::move(made[2 * k]), std::move(made[2 * k + 1]));
            if (!trial.failure) continue;
            if (!trial.failure->reference && setup.ignored.count(trial.failure->verdict)) {
                ++result.ignored[trial.failure->verdict];
                continue;
            }
            failing.emplace(from + k, std::move(trial));
            inputs.emplace(from + k, tests[k]);
            return from + k;
        }
    }
    return std::nullopt;
}

}  // namespace

Trial run_trial(const StressSetup& setup, const std::string& input) {
    std::vector<RunResult> runs = run_programs_at(trial_requests(setup, input));
    return judged(setup, std::move(runs[0]), std::move(runs[1]));
}

Shrunk shrink_failing(const problems::Request& first, const std::string& test, int32_t jobs, int64_t tests_per_rung,
                      const std::function<bool(const std::string&)>& fails,
                      const std::function<void(const std::string&)>& progress,
                      const std::atomic<bool>* interrupt) {
    Pool pool(jobs);
    Shrinking shrinking{first, pool, fails, progress, static_cast<size_t>(std::max<int64_t>(tests_per_rung, 1)),
                        interrupt, test};
    Shrunk shrunk;
    if (const std::optional<problems::Request> smaller = shrinking.through_generator(first)) {
        // The search has already replaced current, so a generated test that is not shorter in
        // bytes has to be undone here, or the steps would start from it.
        if (shrinking.current.size() < test.size()) {
            shrunk.generated = *smaller;
            shrunk.generated_test = shrinking.current;
        } else {
            shrinking.current = test;        // smaller options, but no shorter test
        }
    }
    shrinking.step_by_step();
    shrunk.test = shrinking.current;
    shrunk.tries = shrinking.tries;
    shrunk.cut_short = shrinking.out_of_tries();
    return shrunk;
}

// The search on this machine: tests by seed, in parallel, up to the first that fails (a
// failure of an ignored verdict counted and passed over). The index of that test, if any.
std::optional<size_t> search_here(const StressSetup& setup, size_t budget, StressResult& result,
                                  std::map<size_t, Trial>& failing, std::map<size_t, std::string>& inputs,
                                  std::atomic<int64_t>& done, Clock::time_point start) {
    std::mutex mutex;
    Pool pool(setup.jobs);
    return pool.first(
        budget,
        [&](size_t i) {
            problems::Request request = setup.options;
            request.seed = test_seed(setup.seed, static_cast<int64_t>(i) + 1);
            const std::string input = problems::generate(request);
            Trial trial = run_trial(setup, input);
            ++done;
            if (!trial.failure) return false;
            std::lock_guard<std::mutex> lock(mutex);
            if (!trial.failure->reference && setup.ignored.count(trial.failure->verdict)) {
                ++result.ignored[trial.failure->verdict];
                return false;
            }
            failing.emplace(i, std::move(trial));
            inputs.emplace(i, input);
            return true;
        },
        [&] { return (setup.seconds > 0 && since(start) >= setup.seconds) || (setup.interrupt && *setup.interrupt); },
        [&] {
            if (!setup.progress) return;
            const double s = since(start);
            const int64_t n = done.load();
            const double rate = s > 0 ? static_cast<double>(n) / s : 0.0;
            setup.progress(fmt::format("{}, {:.0f}/s, {:.1f} s", plural(n, "test", "tests"), rate, s));
        });
}

// The failing test found shrunk to the smallest that fails the same way (a time-out is
// kept as it is: shrinking it would take a time limit per try).
void shrink_found(const StressSetup& setup, const Trial& found, StressResult& result) {
    if (result.failure.verdict == Verdict::time_limit) {
        result.not_shrunk = true;
        result.smallest = result.first_test;
        result.trial = found;
        return;
    }
    const Clock::time_point shrinking = Clock::now();
    const Failure target = result.failure;
    // A failure that took k tests to find gets about 10 k tests on each smaller rung.
    const int64_t per_rung = std::clamp<int64_t>(10 * result.index, 40, 400);
    const Shrunk shrunk = shrink_failing(
        result.first, result.first_test, setup.jobs, per_rung,
        [&](const std::string& test) { return run_trial(setup, test).failure == target; }, setup.progress,
        setup.interrupt);
    result.generated = shrunk.generated;
    result.generated_test = shrunk.generated_test;
    result.smallest = shrunk.test;
    result.shrink_tries = shrunk.tries;
    result.shrink_cut_short = shrunk.cut_short;
    result.interrupted = setup.interrupt && *setup.interrupt;
    // Once more, for both answers to show: the runs of the step that found it were not kept.
    result.trial = shrunk.test == result.first_test ? found : run_trial(setup, shrunk.test);
    result.shrink_seconds = since(shrinking);
}

StressResult stress(const StressSetup& setup) {
    StressResult result;
    const Clock::time_point start = Clock::now();
    const size_t budget = setup.seconds > 0 ? SIZE_MAX : static_cast<size_t>(std::max<int64_t>(setup.tests, 0));
    std::map<size_t, Trial> failing;         // by index: only the smallest one is reported
    std::map<size_t, std::string> inputs;
    std::atomic<int64_t> done{0};
    std::optional<size_t> hit;
    if (!setup.hosts.file.empty()) {
        hit = search_on_hosts(setup, budget, result, failing, inputs, start);
        done = result.tests;
    } else {
        hit = search_here(setup, budget, result, failing, inputs, done, start);
    }
    result.tests = done.load();
    result.seconds = since(start);
    result.interrupted = setup.interrupt && *setup.interrupt;
    if (!hit) return result;

    result.found = true;
    result.index = static_cast<int64_t>(*hit) + 1;
    result.first = setup.options;
    result.first.seed = test_seed(setup.seed, result.index);
    result.first_test = inputs[*hit];
    result.failure = *failing[*hit].failure;
    shrink_found(setup, failing[*hit], result);
    return result;
}

// The names shown may come from the solutions file or the command line: escaped, so that each
// stays on its line.
std::string render_stress_header(const StressSetup& setup) {
    return fmt::format("pset stress: {} against {} on tests of `{}`, seed {}, {}\n", printable(setup.solution),
                       printable(setup.reference), problems::command_line(setup.options, false), setup.seed,
                       setup.hosts.file.empty()
                           ? plural(setup.jobs, "job", "jobs")
                           : plural(static_cast<int64_t>(host_slots(setup.hosts.file)), "host slot", "host slots") +
                                 " (shrinking: " + plural(setup.jobs, "job", "jobs") + " here)");
}

std::string render_stress(const StressSetup& setup, const StressResult& result) {
    std::string out;
    std::string ignored;
    for (const auto& [verdict, count] : result.ignored)
        ignored += fmt::format("{}{} {}", ignored.empty() ? "" : ", ", count, verdict_name(verdict));
    if (!ignored.empty()) ignored = "; passed over: " + ignored;
    if (!result.found) {
        out += fmt::format("{}no difference in {} in {:.2f} s ({:.0f} tests/s{})\n",
                           result.interrupted ? "interrupted: " : "", plural(result.tests, "test", "tests"),
                           result.seconds,
                           result.seconds > 0 ? static_cast<double>(result.tests) / result.seconds : 0.0, ignored);
        return out;
    }

    const Failure& f = result.failure;
    out += fmt::format("{} is {} on test {} ({} run in {:.2f} s{}):\n    {}  ({})\n",
                       f.reference ? "the reference " + printable(setup.reference) : printable(setup.solution),
                       phrase(f.verdict),
                       result.index, plural(result.tests, "test", "tests"), result.seconds, ignored, problems::command_line(result.first),
                       setup.options.problem->size_of(result.first_test));
    if (result.not_shrunk) {
        out += "not shrunk: every step of a time-limit failure waits out a whole time limit\n";
    } else {
        out += fmt::format("shrunk in {:.2f} s ({}{}):\n", result.shrink_seconds,
                           plural(result.shrink_tries, "test", "tests"),
                           result.interrupted        ? ", then interrupted"
                           : result.shrink_cut_short ? ", cut short by the limit of tests"
                                                     : "");
        if (result.generated)
            out += fmt::format("    by smaller generator options: {}  ({})\n",
                               problems::command_line(*result.generated),
                               setup.options.problem->size_of(result.generated_test));
        if (result.smallest == (result.generated ? result.generated_test : result.first_test))
            out += "    no smaller step in the problem's terms fails the same way\n";
        else
            out += fmt::format("    by steps in the problem's terms: {}\n",
                               setup.options.problem->size_of(result.smallest));
    }
    out += fmt::format("{} test, {}.in:\n{}", result.not_shrunk ? "the" : "smallest", letter_file(setup),
                       indented(result.smallest));
    const std::string file = letter_file(setup);
    out += fmt::format("{} (reference) answers:\n{}", printable(setup.reference),
                       outcome(result.trial.reference, file));
    out += fmt::format("{} answers:\n{}", printable(setup.solution), outcome(result.trial.solution, file));
    if (result.trial.failure != f)
        out += "the smallest test did not fail the same way when run once more: the failure does not repeat\n";
    if (!f.reference && setup.expectation && !setup.expectation->reference) {
        const Solution& s = *setup.expectation;
        out += fmt::format("{} {} {}: expected {}\n", printable(setup.solution),
                           s.permitted.count(f.verdict) ? "may be" : "should never be", phrase(f.verdict), s.means);
    }
    return out;
}

std::string saved_name(const StressSetup& setup, const StressResult& result) {
    return fmt::format("{}_seed{}_test{}", setup.solution, setup.seed, result.index);
}

std::string kept_why(const StressSetup& setup, const StressResult& result) {
    const Failure& f = result.failure;
    return fmt::format("{} is {} on it{}; found by pset stress {} --seed {}, test {} of `{}`{}",
                       f.reference ? "the reference " + setup.reference : setup.solution, phrase(f.verdict),
                       f.reference ? "" : " (against " + setup.reference + ")", setup.solution, setup.seed,
                       result.index, problems::command_line(setup.options, false),
                       result.not_shrunk ? "" : ", shrunk");
}

std::string memory_scratch_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    // A folder chosen through TMPDIR takes precedence; the empty result stands for no folder of
    // this function's choosing.
    if (tmpdir && *tmpdir) return "";
    struct statfs fs {};
    // Being there is not enough: the folder must be held in memory, and creating files in it needs
    // both write and search permission.
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC || access("/dev/shm", W_OK | X_OK) != 0) return "";
    // f_bavail counts blocks open to ordinary users. With blocks of 4096 bytes, 262144 of them
    // make the 1 GiB asked for. The casts keep the product in 64 bits.
    if (static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_bsize) < (uint64_t{1} << 30)) return "";
    return "/dev/shm";
}
