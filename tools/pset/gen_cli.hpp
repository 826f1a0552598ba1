// `pset gen PROBLEM [options]` without its main: the options of each problem's generator
// on the command line, and the one test they ask for. Kept apart so that other commands
// can take the same generator options.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "generators.hpp"

struct GenRequest {
    std::string letter;                      // "F", set by the subcommand that was given
    uint64_t seed = 1;
    bool max = false;                        // the largest test the fast solvers take
    gen::GridOptions grid;
    gen::SignOptions sign;
    gen::GroupOptions group;
    gen::CommandOptions command;
    gen::DuelOptions duel;
    gen::FormulaOptions formula;
    gen::TextOptions text;
};

// One subcommand of `parent` per problem (a, c, d, f, g, h, i; any case), each with its
// options, --seed and --max; the chosen one sets request.letter.
void add_gen_commands(CLI::App& parent, GenRequest& request);

// The options that shape the tests of one problem (letter "F", ...), without --seed and
// --max, on any command: `pset stress` takes them after the solution's name.
void add_gen_options(CLI::App& app, GenRequest& request, const std::string& letter);

// The options after --max is applied.
GenRequest resolved(const GenRequest& request);

// Empty when the request keeps the test inside the problem's contract, else why not.
std::string check_request(const GenRequest& request);

// The bytes of the test (the request must pass check_request).
std::string generate(const GenRequest& request);

// The `pset gen` command that writes the same test: "pset gen f --max-side 2 --seed 7",
// naming only the options that differ from their defaults (and the seed, if asked).
std::string gen_command_line(const GenRequest& request, bool with_seed = true);
