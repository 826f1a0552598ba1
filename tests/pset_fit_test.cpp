// pset's growth fit: exact and noisy synthetic data (the 95% interval must hold the true
// exponent about 95% of the time), the floor for short runs, the t table, and two fake
// programs whose CPU time grows linearly and quadratically with the number they read.
#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <string>

#include "fit.hpp"
#include "rng.hpp"
#include "runner.hpp"

namespace {

// A double in [0, 1) from the top 53 bits.
double unit(Rng& rng) { return static_cast<double>(rng.next() >> 11) * 0x1p-53; }

std::vector<Sample> curve(double scale, double exponent, const std::vector<double>& sizes) {
    std::vector<Sample> points;
    for (double n : sizes) points.push_back({n, scale * std::pow(n, exponent)});
    return points;
}

const std::vector<double> kLadder = {1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5};

TEST(Fit, ExactCurves) {
    for (double k : {0.5, 1.0, 2.0, 3.0})
        for (double startup : {0.0, 0.003}) {
            SCOPED_TRACE(fmt::format("exponent {}, start-up {} s", k, startup));
            std::vector<Sample> points = curve(0.02 / std::pow(1e3, k), k, kLadder);
            for (Sample& p : points) p.seconds += startup;
            const GrowthFit fit = fit_growth(points, kTimeFloor, startup);
            ASSERT_TRUE(fit.fitted) << fit.why_not;
            EXPECT_NEAR(fit.exponent, k, 1e-9);
            EXPECT_NEAR(fit.high - fit.low, 0, 1e-6);
            EXPECT_EQ(fit.used, kLadder.size());
            // 0.02 s of work at 1000, so 2 s at 1000 * 100^(1/k).
            const std::optional<double> at = size_at_time(fit, 2.0 + startup);
            ASSERT_TRUE(at);
            EXPECT_NEAR(*at / (1e3 * std::pow(100.0, 1 / k)), 1, 1e-9);
            EXPECT_NEAR(time_at_size(fit, *at), 2.0 + startup, 1e-9);
        }
}

TEST(Fit, IntervalHoldsTheTrueExponentAboutNineteenTimesInTwenty) {
    Rng rng(20261220);
    const int32_t trials = 1000;
    int32_t held = 0;
    for (int32_t i = 0; i < trials; ++i) {
        const double k = 1 + unit(rng) * 2;
        std::vector<Sample> points = curve(1e-6, k, kLadder);
        for (Sample& p : points) p.seconds *= std::exp((unit(rng) - 0.5) * 0.6);   // within 35%
        const GrowthFit fit = fit_growth(points, 0);
        ASSERT_TRUE(fit.fitted) << fit.why_not;
        held += fit.low <= k && k <= fit.high;
    }
    EXPECT_GE(held, trials * 92 / 100);
    EXPECT_LE(held, trials * 98 / 100);
}

TEST(Fit, ShortRunsAndTooLittleData) {
    struct Case {
        const char* name;
        std::vector<Sample> points;
        double startup;
        bool fitted;
        size_t below_floor;
        std::string why_not;
    };
    const Case cases[] = {
        {"zero and tiny times left out", {{10, 0}, {20, 0.004}, {100, 0.1}, {200, 0.2}, {400, 0.4}}, 0, true, 2, ""},
        {"the floor counts after the start-up", {{50, 0.014}, {100, 0.1}, {200, 0.2}, {400, 0.4}}, 0.005, true, 1, ""},
        {"two points above the floor", {{10, 0}, {100, 0.1}, {200, 0.2}}, 0, false, 1,
         "2 of 3 points take 0.01 s or more; a fit needs 3"},
        {"one size", {{100, 0.1}, {100, 0.2}, {100, 0.15}}, 0, false, 0, "every point in the fit has the same size"},
        {"size 0", {{0, 0.1}, {100, 0.2}, {200, 0.3}}, 0, false, 0, "a point has size 0 and 0.1 s"},
        {"not a number", {{NAN, 0.1}, {100, 0.2}, {200, 0.3}}, 0, false, 0, "a point has size nan and 0.1 s"},
        {"no points", {}, 0, false, 0, "0 of 0 points take 0.01 s or more; a fit needs 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GrowthFit fit = fit_growth(c.points, kTimeFloor, c.startup);
        EXPECT_EQ(fit.fitted, c.fitted);
        EXPECT_EQ(fit.below_floor, c.below_floor);
        EXPECT_EQ(fit.why_not, c.why_not);
    }
    const GrowthFit linear = fit_growth(cases[0].points);
    EXPECT_NEAR(linear.exponent, 1, 1e-9);
}

TEST(Fit, QuantilesAndComparisons) {
    EXPECT_EQ(t_quantile_975(1), 12.706);
    EXPECT_EQ(t_quantile_975(30), 2.042);
    EXPECT_EQ(t_quantile_975(35), 2.042);     // between rows: the wider one
    EXPECT_EQ(t_quantile_975(100000), 1.980);

    GrowthFit one, two, wide, flat;
    one.fitted = two.fitted = wide.fitted = flat.fitted = true;
    one.low = 0.9;
    one.high = 1.1;
    two.low = 1.9;
    two.high = 2.1;
    wide.low = 0.5;
    wide.high = 2.5;
    EXPECT_EQ(compare_growth(two, one), Growth::faster);
    EXPECT_EQ(compare_growth(one, two), Growth::slower);
    EXPECT_EQ(compare_growth(wide, two), Growth::alike);
    flat.scale = 1;
    EXPECT_FALSE(size_at_time(flat, 1.0));     // exponent 0: never passes
    two.exponent = 0.5;
    two.scale = 1e-300;
    EXPECT_FALSE(size_at_time(two, 1e300));    // beyond any double
}

TEST(Fit, FastestAtEachSize) {
    const std::vector<Sample> runs = {{20, 0.5}, {10, 0.3}, {20, 0.2}, {10, 0.1}, {10, 0.2}, {5, 0.4}};
    const std::vector<Sample> fastest = fastest_at_each_size(runs);
    ASSERT_EQ(fastest.size(), 3u);
    EXPECT_EQ(fastest[0].size, 5);
    EXPECT_EQ(fastest[0].seconds, 0.4);
    EXPECT_EQ(fastest[1].size, 10);
    EXPECT_EQ(fastest[1].seconds, 0.1);
    EXPECT_EQ(fastest[2].size, 20);
    EXPECT_EQ(fastest[2].seconds, 0.2);
}

// Real programs: the CPU time of a spin linear or quadratic in n, over a 32-fold range of
// work (about 8 to 260 ms on an idle core). Other work on the machine can slow any run
// twofold (a busy sibling core, a lower clock), so the sizes are measured in three rounds,
// each in its own order, the fastest run of each size is fitted, with the fastest empty run
// as the start-up; and a measurement that still lands off is made again, up to three times
// (a fault in the fit lands off every time; the check is on the exponent, not the seconds).
struct Measured {
    GrowthFit fit;
    std::string text;
};

Measured measure_growth(const std::string& program, std::vector<double> sizes, Rng& rng) {
    sizes.push_back(0);
    std::vector<Sample> runs;
    for (int32_t round = 0; round < 3; ++round) {
        for (size_t i = sizes.size(); i > 1; --i)
            std::swap(sizes[i - 1], sizes[static_cast<size_t>(rng.range(0, static_cast<int64_t>(i) - 1))]);
        for (double n : sizes) {
            RunOptions options;
            options.input = fmt::format("{}\n", n);
            options.time_limit = 60;
            const RunResult run = run_program_at(std::string(PSET_FIXTURE_DIR) + "/" + program, "x", options);
            if (describe_end(run) != "exit 0") return {{}, program + " ended with " + describe_end(run) + run.err};
            runs.push_back({n, run.cpu_seconds});
        }
    }
    std::vector<Sample> fastest = fastest_at_each_size(runs);
    const double startup = fastest.front().seconds;          // size 0
    fastest.erase(fastest.begin());
    Measured m{fit_growth(fastest, 0.004, startup), fmt::format("start-up {:.4f} s;", startup)};
    for (const Sample& p : fastest) m.text += fmt::format(" {}: {:.4f} s", p.size, p.seconds);
    m.text += fmt::format("; exponent {:.3f} ({:.2f} to {:.2f})\n", m.fit.exponent, m.fit.low, m.fit.high);
    return m;
}

TEST(Fit, ProgramsOfKnownGrowth) {
    struct Case {
        const char* program;
        std::vector<double> sizes;
        double exponent;
    };
    const Case cases[] = {
        {"x_spin_linear", {20000, 47600, 113000, 269000, 640000}, 1},
        {"x_spin_square", {4472, 6899, 10630, 16401, 25298}, 2},
    };
    Rng rng(1);
    for (const Case& c : cases) {
        std::string attempts;
        bool near = false;
        for (int32_t attempt = 0; attempt < 3 && !near; ++attempt) {
            const Measured m = measure_growth(c.program, c.sizes, rng);
            attempts += m.text;
            near = m.fit.fitted && std::abs(m.fit.exponent - c.exponent) <= 0.2;
        }
        EXPECT_TRUE(near) << c.program << ", expected exponent " << c.exponent << ":\n" << attempts;
    }
}

}  // namespace
