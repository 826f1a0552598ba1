// `pset cover` without its command line: the requirements of a problem's expectations met
// by the runs of `pset run` (cover.hpp solves the cover), shown for people and as JSON.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "cover.hpp"
#include "matrix.hpp"

// The cover input of a problem's runs: each built solution's required verdicts, and which
// test gave it which.
CoverInput cover_of(const ProblemResult& result);

std::string render_cover(const ProblemResult& result, const CoverInput& input, const CoverResult& cover);
nlohmann::json cover_json(const ProblemResult& result, const CoverInput& input, const CoverResult& cover);
