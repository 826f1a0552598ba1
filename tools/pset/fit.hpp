// How a program's CPU time grows with its input: the exponent k of t = c * n^k, fitted by
// least squares on a log-log scale (ln t = ln c + k ln n), with a 95% interval for k from
// the slope's standard error and Student's t quantile for n - 2 degrees of freedom; and the
// size at which the fitted curve passes a time limit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Sample {
    double size = 0;                         // the input's size (cells, signs, commands, ...)
    double seconds = 0;                      // CPU seconds of one run
};

// Runs shorter than this measure mostly the start of a process and the clock's grain, not the
// work, and would flatten the fitted curve: they are left out of the fit.
constexpr double kTimeFloor = 0.01;

struct GrowthFit {
    bool fitted = false;
    std::string why_not;                     // when not fitted: what is missing
    double exponent = 0;                     // k
    double low = 0, high = 0;                // its 95% interval
    double scale = 0;                        // c, seconds at size 1
    double startup = 0;                      // seconds of every run beside c * n^k
    size_t used = 0;                         // points in the fit
    size_t below_floor = 0;                  // points left out as too short
};

// Needs at least three points at or above the floor, at two sizes or more; sizes must be
// above 0. Repetitions at one size are separate points. startup_seconds, the CPU time of a
// run that does no work (a program on an empty test), is taken off every point first, so
// that the fixed cost of a process does not flatten the curve; the floor applies after it.
GrowthFit fit_growth(const std::vector<Sample>& points, double floor_seconds = kTimeFloor,
                     double startup_seconds = 0);

// The fastest run at each size, by size. Other work on the machine only ever slows a run
// (a shared core, a lower clock), so of several runs at one size the fastest is the truest;
// measuring the sizes in rounds spreads the slow spells over all sizes alike.
std::vector<Sample> fastest_at_each_size(std::vector<Sample> points);

// The 97.5% quantile of Student's t distribution with df degrees of freedom (df >= 1),
// from a table; between its rows, the row of fewer degrees (a slightly wider interval).
double t_quantile_975(int64_t df);

// The size at which startup + c * n^k reaches seconds; none when the curve does not grow (k <= 0) or
// the size is beyond any double.
std::optional<double> size_at_time(const GrowthFit& fit, double seconds);

// The fitted CPU time at a size, startup + c * n^k (0 when not fitted).
double time_at_size(const GrowthFit& fit, double size);

// Whether a grows faster than b, slower, or neither: their intervals overlap.
enum class Growth { faster, slower, alike };
Growth compare_growth(const GrowthFit& a, const GrowthFit& b);
