#pragma once

#include "RowRunner.h"

#include <ostream>
#include <vector>

// Writes the results as one Markdown table: the row, subject and reference, the median wall and
// CPU time per operation of each, the subject/reference ratios, and each row's remark.
void PrintBenchTable(const std::vector<SBenchResult>& results, std::ostream& out);
