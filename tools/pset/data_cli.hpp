// The commands on the problem set's data: `pset generate`, `pset validate` and `pset time`.
#pragma once
#include <CLI/CLI.hpp>
#include <functional>
#include <string>

struct DataCommandDefaults {
    std::string solutions;                   // the solutions file
    std::string bin;                         // the programs, pset among them
    std::function<void(const std::string& bin)> use_run_helper;
};

// Adds the commands to `app`; after parsing, the returned function runs the one that was
// given and returns its exit status (it returns -1 when none of them was).
std::function<int()> add_data_commands(CLI::App& app, const DataCommandDefaults& defaults);
