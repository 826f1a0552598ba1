// pset: the problem set's workbench. `pset run` runs every solution on every test and
// checks each solution's expected verdicts (solutions file, problems.json); `pset gen`
// writes a random test of a problem to standard output. Exit status: 0 when everything
// holds, 1 when an expectation is broken or a test judges nothing, 2 for a usage error.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/color.h>
#include <fmt/format.h>
#include <iostream>
#include <set>
#include <thread>
#include <unistd.h>

#include "gen_cli.hpp"
#include "matrix.hpp"
#include "solutions.hpp"

namespace fs = std::filesystem;

namespace {

// The programs are built next to pset itself.
std::string own_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

int usage_error(const std::string& what) {
    std::cerr << "pset: " << what << "\n";
    return 2;
}

struct RunArgs {
    std::vector<std::string> problems;
    std::string tests;
    double time_limit = 5;
    int32_t jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    bool json = false;
    std::string solutions = std::string(PSET_SOURCE_DIR) + "/problems.json";
    std::string bin = own_folder();
    std::string colour = "auto";
};

bool has_letter_folders(const std::string& dir, const SolutionsFile& file) {
    for (const Problem& p : file.problems) {
        std::error_code ec;
        if (fs::is_directory(fs::path(dir) / p.lower(), ec) || fs::is_directory(fs::path(dir) / p.letter, ec))
            return true;
    }
    return false;
}

std::string letter_folder(const std::string& dir, const Problem& p) {
    std::error_code ec;
    const fs::path upper = fs::path(dir) / p.letter;
    return fs::is_directory(upper, ec) && !fs::is_directory(fs::path(dir) / p.lower(), ec)
               ? upper.string()
               : (fs::path(dir) / p.lower()).string();
}

int run_command(const RunArgs& args) {
    SolutionsFile file;
    try {
        file = load_solutions(args.solutions);
    } catch (const std::exception& e) {
        return usage_error(std::string(e.what()) + " (give the file with --solutions FILE)");
    }
    if (args.time_limit <= 0) return usage_error("--time-limit must be above 0");
    if (args.jobs < 1) return usage_error("--jobs must be at least 1");

    // Which problems, and where their tests are.
    std::vector<const Problem*> chosen;
    for (const std::string& name : args.problems) {
        const Problem* p = file.find(name);
        if (!p) return usage_error("no problem " + name + " in " + file.path);
        chosen.push_back(p);
    }
    std::vector<std::pair<const Problem*, std::string>> plan;
    const std::string samples = (fs::path(file.path).parent_path() / "samples").string();
    if (args.tests.empty() || has_letter_folders(args.tests, file)) {
        const std::string root = args.tests.empty() ? samples : args.tests;
        if (chosen.empty())
            for (const Problem& p : file.problems) {
                std::error_code ec;
                if (args.tests.empty() || fs::is_directory(letter_folder(root, p), ec)) chosen.push_back(&p);
            }
        for (const Problem* p : chosen) plan.emplace_back(p, letter_folder(root, *p));
    } else {
        if (chosen.size() != 1)
            return usage_error("--tests " + args.tests + " holds no letter folders (a/, f/, ...): name the one "
                               "problem whose tests it holds");
        plan.emplace_back(chosen[0], args.tests);
    }

    std::vector<ProblemResult> results;
    try {
        for (const auto& [problem, dir] : plan) results.push_back(prepare(*problem, dir, args.bin));
    } catch (const std::exception& e) {
        return usage_error(e.what());
    }

    // Programs that are not built are shown, not judged.
    std::vector<std::string> notes;
    size_t runnable = 0;
    for (const ProblemResult& r : results) {
        std::vector<std::string> missing;
        for (size_t s = 0; s < r.built.size(); ++s)
            if (!r.built[s]) missing.push_back(r.problem.solutions[s].name);
        if (!r.built[0])
            notes.push_back("problem " + r.problem.letter + " is not run: its reference " +
                            r.problem.reference().name + " is not built");
        else if (!missing.empty())
            notes.push_back(fmt::format("problem {}: not built, so not checked: {}", r.problem.letter,
                                        fmt::join(missing, ", ")));
        runnable += r.built[0];
    }
    if (runnable == 0) {
        for (const std::string& n : notes) std::cerr << "pset: " << n << "\n";
        return usage_error("nothing to run: no reference solution is built in " + args.bin);
    }

    RunSettings settings;
    settings.bin_dir = args.bin;
    settings.time_limit = args.time_limit;
    settings.jobs = args.jobs;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    const bool progress = isatty(2);
    if (progress)
        settings.progress = [&, last = -1.0](size_t done, size_t total) mutable {
            const double now = elapsed();
            if (done < total && now - last < 0.1) return;   // a few updates a second
            last = now;
            std::fprintf(stderr, "\r\x1b[Kpset: %zu/%zu runs, %.1f s", done, total, now);
            if (done == total) std::fprintf(stderr, "\r\x1b[K");
            std::fflush(stderr);
        };
    // Runs are forked by a small helper, so that their peak memory is their own.
    for (const fs::path& folder : {fs::path(args.bin), fs::path(own_folder())}) {
        std::error_code ec;
        if (fs::is_regular_file(folder / "pset_runner", ec)) {
            run_through_helper((folder / "pset_runner").string());
            break;
        }
    }
    run_problems(results, settings);
    const double wall = elapsed();

    std::vector<Finding> findings;
    for (const ProblemResult& r : results) {
        const std::vector<Finding> f = check_expectations(r);
        findings.insert(findings.end(), f.begin(), f.end());
    }

    if (args.json) {
        std::cout << results_json(results, findings, settings, wall).dump(2) << "\n";
        return findings.empty() ? 0 : 1;
    }
    const bool colour = args.colour == "always" ||
                        (args.colour == "auto" && isatty(1) && !std::getenv("NO_COLOR") &&
                         std::string(std::getenv("TERM") ? std::getenv("TERM") : "dumb") != "dumb");
    size_t runs = 0, solutions = 0;
    double cpu = 0;
    for (const ProblemResult& r : results) {
        if (!r.built[0]) continue;
        std::cout << render_matrix(r, colour) << "\n";
        for (size_t s = 0; s < r.built.size(); ++s) {
            if (!r.built[s]) continue;
            ++solutions;
            for (size_t t = 0; t < r.tests.size(); ++t) {
                ++runs;
                cpu += r.cells[t][s].run.cpu_seconds;
            }
        }
    }
    std::cout << "OK right, WA wrong, TL time limit, RF refused, RE crashed, NA no answer, -- not built; "
                 "CPU seconds; ! marks a verdict the expectation does not permit\n";
    for (const std::string& n : notes) std::cout << "note: " << n << "\n";
    for (const Finding& f : findings)
        std::cout << (colour ? fmt::format(fmt::fg(fmt::terminal_color::red), "{}", f.text) : f.text) << "\n";
    std::cout << fmt::format("{} solutions, {} runs in {:.2f} s wall ({:.2f} s CPU, {} jobs): {}\n", solutions, runs,
                             wall, cpu, args.jobs,
                             findings.empty() ? std::string("every expectation holds")
                                              : fmt::format("{} finding{}", findings.size(),
                                                            findings.size() == 1 ? "" : "s"));
    return findings.empty() ? 0 : 1;
}

int gen_command(const GenRequest& request) {
    const std::string problem = check_request(request);
    if (!problem.empty()) return usage_error("gen " + request.letter + ": " + problem);
    const std::string bytes = generate(request);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"pset: the problem set's workbench"};
    app.require_subcommand(1);

    RunArgs run_args;
    CLI::App* run = app.add_subcommand(
        "run", "run every solution on every test, show the verdict matrix and check the expected verdicts");
    run->add_option("problems", run_args.problems, "problems by letter or folder (default: all)");
    run->add_option("--tests", run_args.tests,
                    "folder of NAME.in tests for the one problem named, or a folder with letter subfolders "
                    "(default: the shipped samples/)");
    run->add_option("--time-limit", run_args.time_limit, "seconds of wall-clock time per run (default 5)");
    run->add_option("--jobs,-j", run_args.jobs, "runs at the same time (default: the number of cores)");
    run->add_flag("--json", run_args.json, "write the results as JSON instead of the matrix");
    run->add_option("--solutions", run_args.solutions, "the solutions file (default: problems.json of the repository)");
    run->add_option("--bin", run_args.bin, "folder of the built programs (default: pset's own)");
    run->add_option("--colour,--color", run_args.colour, "auto, always or never (default auto: on a terminal)")
        ->check(CLI::IsMember({"auto", "always", "never"}));

    GenRequest request;
    CLI::App* gen = app.add_subcommand("gen", "write one random test of a problem to standard output");
    add_gen_commands(*gen, request);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (run->parsed()) return run_command(run_args);
    return gen_command(request);
}
