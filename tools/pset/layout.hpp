// Fitting text output to the terminal: how wide it is, and how a table too wide for it is
// cut into blocks of columns.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The width to fit: COLUMNS when it holds a positive number, else the width of the terminal
// on standard output, else 100 (not a terminal).
size_t output_width();

// Columns [begin, end) of a table, cut into blocks: each block fits `width` with the first
// column (of width `first`) before it and two blanks before every column. A column that
// does not fit even alone gets a block of its own.
std::vector<std::pair<size_t, size_t>> column_blocks(size_t first, const std::vector<size_t>& widths,
                                                     size_t width);

// The pieces joined by blanks into lines of at most `width` characters (a piece longer
// than that stands alone on its line), each line ending with a line break.
std::string wrap(const std::vector<std::string>& pieces, size_t width);
