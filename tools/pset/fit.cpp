/*
 * Fits a power law to timing samples and reads sizes, times and comparisons off the fitted curve.
 * fit_growth does the regression on logarithms and returns a GrowthFit that the three functions
 * after it take; fastest_at_each_size can thin the samples beforehand. A fit that cannot be made
 * keeps fitted false and gives its reason in why_not. size_at_time and time_at_size test that
 * flag, while compare_growth reads only the intervals and so needs two fits that succeeded.
 */
#include "fit.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iterator>

namespace {

struct QuantileRow {
    int64_t df;
    double t;
};

// Student's t, two-sided 95% (the 97.5% quantile), as printed in every statistics table.
constexpr QuantileRow kQuantiles[] = {
    {1, 12.706}, {2, 4.303},  {3, 3.182},  {4, 2.776},   {5, 2.571},  {6, 2.447},  {7, 2.365},
    {8, 2.306},  {9, 2.262},  {10, 2.228}, {11, 2.201},  {12, 2.179}, {13, 2.160}, {14, 2.145},
    {15, 2.131}, {16, 2.120}, {17, 2.110}, {18, 2.101},  {19, 2.093}, {20, 2.086}, {21, 2.080},
    {22, 2.074}, {23, 2.069}, {24, 2.064}, {25, 2.060},  {26, 2.056}, {27, 2.052}, {28, 2.048},
    {29, 2.045}, {30, 2.042}, {40, 2.021}, {60, 2.000},  {120, 1.980},
};

}  // namespace

// The rows rise in df, so the last match is the largest row not above the df asked for: 35 takes
// the row of 30 (2.042), and anything from 120 up takes 1.980.
double t_quantile_975(int64_t df) {
    const QuantileRow* row = std::begin(kQuantiles);
    for (const QuantileRow& r : kQuantiles)
        if (r.df <= df) row = &r;
    return row->t;
}

// Sorting by size and then by seconds puts the fastest run first in each group of equal sizes, and
// the loop keeps only those: (10, 0.3), (20, 0.5), (10, 0.2) become (10, 0.2), (20, 0.5).
std::vector<Sample> fastest_at_each_size(std::vector<Sample> points) {
    std::sort(points.begin(), points.end(), [](const Sample& a, const Sample& b) {
        return a.size != b.size ? a.size < b.size : a.seconds < b.seconds;
    });
    std::vector<Sample> fastest;
    for (const Sample& p : points)
        if (fastest.empty() || fastest.back().size != p.size) fastest.push_back(p);
    return fastest;
}

GrowthFit fit_growth(const std::vector<Sample>& points, double floor_seconds, double startup_seconds) {
    GrowthFit fit;
    fit.startup = startup_seconds;
    std::vector<double> xs, ys;
    for (const Sample& p : points) {
        // The negated comparison also catches NaN, which a plain p.size <= 0 would let through.
        // One such point ends the whole fit.
        if (!(p.size > 0) || !std::isfinite(p.size) || !std::isfinite(p.seconds)) {
            fit.why_not = fmt::format("a point has size {} and {} s", p.size, p.seconds);
            return fit;
        }
        const double work = p.seconds - startup_seconds;
        // The second test matters when the floor is 0 or less: work of 0 would pass the first one,
        // and its logarithm is not finite.
        if (!(work >= floor_seconds) || work <= 0) {
            ++fit.below_floor;
            continue;
        }
        xs.push_back(std::log(p.size));
        ys.push_back(std::log(work));
    }
    fit.used = xs.size();
    const double n = static_cast<double>(xs.size());
    // Two points leave 0 degrees of freedom, by which the standard error below would divide.
    if (xs.size() < 3) {
        fit.why_not = fmt::format("{} of {} points take {} s or more; a fit needs 3", xs.size(), points.size(),
                                  floor_seconds);
        return fit;
    }
    double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / n;
        my += ys[i] / n;
    }
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxx += (xs[i] - mx) * (xs[i] - mx);
        sxy += (xs[i] - mx) * (ys[i] - my);
    }
    if (!(sxx > 0)) {
        fit.why_not = "every point in the fit has the same size";
        return fit;
    }
    // Times of 0.1, 0.4 and 1.6 s at sizes 100, 200 and 400 quadruple with each doubling, so the
    // slope is ln 4 / ln 2 = 2.
    fit.exponent = sxy / sxx;
    const double intercept = my - fit.exponent * mx;
    double residuals = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double e = ys[i] - intercept - fit.exponent * xs[i];
        residuals += e * e;
    }
    const int64_t df = static_cast<int64_t>(xs.size()) - 2;
    const double se = std::sqrt(residuals / static_cast<double>(df) / sxx);
    const double half = t_quantile_975(df) * se;
    fit.low = fit.exponent - half;
    fit.high = fit.exponent + half;
    fit.scale = std::exp(intercept);
    fit.fitted = true;
    return fit;
}

// Inverts the curve in logarithms: with startup 0.1, scale 1e-6 and exponent 2, a limit of 1.1 s
// leaves 1 s of work, which is reached at size 1000.
std::optional<double> size_at_time(const GrowthFit& fit, double seconds) {
    const double work = seconds - fit.startup;
    if (!fit.fitted || !(fit.exponent > 0) || !(work > 0)) return std::nullopt;
    const double size = std::exp((std::log(work) - std::log(fit.scale)) / fit.exponent);
    if (!std::isfinite(size)) return std::nullopt;
    return size;
}

double time_at_size(const GrowthFit& fit, double size) {
    return fit.fitted ? fit.startup + fit.scale * std::pow(size, fit.exponent) : 0;
}

// Only intervals wholly apart count as different: 1.9 to 2.1 against 0.9 to 1.2 is faster, while
// intervals that merely touch are alike.
Growth compare_growth(const GrowthFit& a, const GrowthFit& b) {
    if (a.low > b.high) return Growth::faster;
    if (a.high < b.low) return Growth::slower;
    return Growth::alike;
}
