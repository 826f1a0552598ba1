#include "scale.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <mutex>

#include "pool.hpp"
#include "runner.hpp"

std::vector<ScaleSeries> measure_scale(const ScaleSetup& setup) {
    std::vector<ScaleSeries> series(setup.programs.size());
    std::vector<bool> going(setup.programs.size(), true);
    for (size_t p = 0; p < series.size(); ++p) series[p].solution = setup.programs[p].name;
    Pool pool(setup.jobs);
    std::mutex mutex;
    for (size_t r = 0; r < setup.rungs.size(); ++r) {
        const ScaleRung& rung = setup.rungs[r];
        std::vector<size_t> who;             // one entry a run
        for (size_t p = 0; p < going.size(); ++p)
            if (going[p]) who.insert(who.end(), static_cast<size_t>(std::max(1, setup.repeat)), p);
        if (who.empty()) break;
        pool.each(who.size(), [&](size_t i) {
            RunOptions options;
            options.input = rung.input;
            options.time_limit = std::max(1.0, 10 * setup.budget);
            const RunResult run = run_program_at(setup.programs[who[i]].path, setup.file, options);
            const std::lock_guard<std::mutex> lock(mutex);
            ScaleSeries& s = series[who[i]];
            const std::string at = fmt::format("{:.0f}", rung.size);
            if (run.timed_out || !run.exited || run.status != 0 || !run.failure.empty()) {
                if (s.stopped.empty())
                    s.stopped = (run.timed_out ? "cut at the wall-clock cap" : "ended with " + describe_end(run)) +
                                " at size " + at;
                going[who[i]] = false;
                return;
            }
            s.runs.push_back({rung.size, run.cpu_seconds});
            if (run.cpu_seconds > setup.budget) {
                if (s.stopped.empty() && r + 1 < setup.rungs.size()) s.stopped = "passed the budget at size " + at;
                going[who[i]] = false;
            }
        });
    }
    for (ScaleSeries& s : series) {
        s.fastest = fastest_at_each_size(s.runs);
        if (s.fastest.empty()) {
            s.fit.why_not = "no run ended well";
            continue;
        }
        s.startup = s.fastest.front().seconds;
        double longest = 0;
        for (const Sample& p : s.fastest) longest = std::max(longest, p.seconds - s.startup);
        s.fit = fit_growth(s.fastest, std::max(setup.floor_seconds, longest / 100), s.startup);
    }
    return series;
}

Match growth_matches(bool slow, const std::vector<std::pair<GrowthFit, GrowthFit>>& solution_and_reference) {
    bool known = false, faster = false;
    for (const auto& [solution, reference] : solution_and_reference) {
        if (!solution.fitted || !reference.fitted) continue;
        known = true;
        faster = faster || compare_growth(solution, reference) == Growth::faster;
    }
    if (!known) return Match::unknown;
    return faster == slow ? Match::matches : Match::contradicts;
}
