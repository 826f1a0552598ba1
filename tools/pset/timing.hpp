// `pset time`: derives each problem's CPU-time limit from its solutions' times on its data.
// With T_ac the slowest run of a solution that must pass (whose expectation does not permit
// "time limit", the reference included) and T_tle the fastest of the solutions required to
// time out (each on its slowest test), the limit is the smallest multiple of the resolution
// with T_ac * accepted ratio <= TL and TL * timed-out ratio <= T_tle; there may be none.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "validate.hpp"

namespace data {

// The time of one solution on one test, over one or more runs.
struct Timed {
    std::string solution, test;
    double seconds = 0;                      // the worst of the runs for the side it bounds
    bool at_cap = false;                     // it was stopped at the cap: at least `seconds`
    int32_t runs = 1;
    double spread = 0;                       // (slowest - fastest) / fastest of the runs
    bool noisy = false;                      // spread beyond 10 % and 10 ms
};

struct Derivation {
    std::optional<Timed> accepted;           // T_ac
    std::optional<Timed> timed_out;          // T_tle
    double low = 0;                          // T_ac * accepted ratio
    std::optional<double> high;              // T_tle / timed-out ratio (when at the cap: at least)
    std::optional<double> limit;             // the limit; none when no multiple fits
};

Derivation derive(const TimeLimitRule& rule, const std::optional<Timed>& accepted,
                  const std::optional<Timed>& timed_out);

// `text` (a solutions file) with the problem's "limits" holding `seconds` as its "time".
std::string with_time_limit(const std::string& text, const std::string& letter, double seconds);

struct TimeOptions {
    int32_t jobs = 1;
    std::string bin;
    ContractCheck contract;
    int32_t runs = 5;                        // of each cell near a bound
    double cap = 10;                         // CPU seconds at most for a run that must time out
    bool write = false;                      // store the limits in the solutions file
};

// One block per problem on `out`; 0 when a limit is feasible for every problem, else 1.
int time_limits(const SolutionsFile& file, const std::vector<TestFolder>& tests, const TimeOptions& options,
                std::ostream& out, std::ostream& err);

}  // namespace data
