/*
 * Scans the text once, cutting a view at each line end.
 */
#include "vfs/TextLines.h"

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        // Without this skip, "a\r\nb" would gain an empty middle line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // False after a closing line end, so "a\n" gives one line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}
