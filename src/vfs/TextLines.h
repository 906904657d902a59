#pragma once

#include <string_view>
#include <vector>

// The lines of a text held in memory, without their line ends. A line ends at
// LF, CR LF or a lone CR; a final line without an end still counts, an empty
// text has no lines. The views point into text and live as long as it does.
std::vector<std::string_view> SplitLines(std::string_view text);
