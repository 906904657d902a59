#pragma once

#include "RowRunner.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// Writes the results as one Markdown table: the row, subject and reference, the median wall and
// CPU time per operation of each, the subject/reference ratios, and each row's remark.
void PrintBenchTable(const std::vector<SBenchResult>& results, std::ostream& out);

// n with a comma between thousands ("20,000"), for row names and notes.
std::string FormatCount(std::size_t n);
