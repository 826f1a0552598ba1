// The test data of a problem: its sample tests (samples/<letter>/NAME.in), its plan of
// secret and invalid tests (testdata/<letter>/plan.json, the invalid ones beside it in
// invalid/NAME.in), and the folder that `pset generate` fills with every test and its
// answer file NAME.ans (by default build/testdata/<letter>/ of the repository).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solutions.hpp"

namespace data {

// A test of the data. Exactly one of the sources is set: a sample file, a `pset gen`
// command line (the words after "pset gen"), or a generator program of the problem with
// its arguments (the program first).
struct Test {
    std::string name;
    std::string sample;                      // path of the sample file
    std::vector<std::string> gen;            // "f", "--max", "--fill", "50", ...
    std::vector<std::string> run;            // "h_gen_worst", "199999", "21474"
    std::string why;
    std::string source() const;              // the file, or the command line, for messages
};

// An input that the contract check must reject, at `line`.
struct Invalid {
    std::string name;
    std::string path;
    int64_t line = 0;
    std::string why;
};

struct Plan {
    std::string path;                        // of plan.json
    std::vector<Test> tests;                 // the samples (sorted by name), then the secret tests
    std::vector<Invalid> invalid;
};

// The folders of the data, under the repository root (the folder of the solutions file).
struct Folders {
    std::string root;
    std::string written;                     // where generate writes: one folder per letter

    std::string plan(const Problem& p) const;      // testdata/<letter>/plan.json
    std::string samples(const Problem& p) const;   // samples/<letter>
    std::string invalid(const Problem& p) const;   // testdata/<letter>/invalid
    std::string tests(const Problem& p) const;     // <written>/<letter>
};

// `written` empty: build/testdata under the root.
Folders folders_of(const SolutionsFile& file, const std::string& written = "");

// Reads a problem's plan and its samples. Throws std::runtime_error naming the file and what
// is wrong: a test with no source or two, a `gen` line for another problem, a `run` program
// that is not one of the problem's generators, a name used twice (samples included) or not
// fit for a file name, an invalid test without its file or a file of invalid/ not listed.
Plan load_plan(const Folders& folders, const Problem& problem);

// fn(0) ... fn(count - 1), on up to `jobs` threads at once.
void for_each_index(size_t count, int32_t jobs, const std::function<void(size_t)>& fn);

// The NAME.in files of a folder, by name (none when it does not exist), and the other
// entries in it that are not the answer file NAME.ans of one of them.
struct Folder {
    std::vector<std::pair<std::string, std::string>> tests;   // name, path; sorted by name
    std::vector<std::string> others;                          // file names
};
Folder read_folder(const std::string& dir);

// The words of a command line (split at blanks; the plans quote nothing).
std::vector<std::string> words(const std::string& line);

}  // namespace data
