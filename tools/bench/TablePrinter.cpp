/*
 * Turns benchmark results into a Markdown table, one line per result. Times pick their own unit
 * and ratios their own precision, so neighbouring rows may differ in both.
 */
#include "TablePrinter.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace {

// Times span nanoseconds (a Lua call) to milliseconds (a sweep of a thousand objects): each gets
// the unit that keeps three to four significant digits.
std::string FormatTime(double seconds)
{
    std::ostringstream text;
    text << std::fixed;
    if (seconds >= 1e-3)
        text << std::setprecision(3) << seconds * 1e3 << " ms";
    else if (seconds >= 1e-6)
        text << std::setprecision(2) << seconds * 1e6 << " µs";
    else
        text << std::setprecision(1) << seconds * 1e9 << " ns";
    return text.str();
}

std::string FormatRatio(double subject, double reference)
{
    // A reference without samples has a median of 0, which gives a dash instead of a division by
    // zero.
    if (reference <= 0.0)
        return "–";
    std::ostringstream text;
    // Large ratios drop their decimals: 1.5 prints as 1.50, 250.4 as 250.
    text << std::fixed << std::setprecision(subject / reference >= 100.0 ? 0 : 2) << subject / reference;
    return text.str();
}

} // namespace

std::string FormatCount(std::size_t n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 20000 that is before
        // index 2, giving 20,000. The check on i keeps 200 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

void PrintBenchTable(const std::vector<SBenchResult>& results, std::ostream& out)
{
    out << "| Row | Subject | Reference | Subject wall | Subject CPU | Reference wall | Reference CPU"
           " | Ratio wall | Ratio CPU | Notes |\n";
    out << "|---|---|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const SBenchResult& r : results) {
        // Names and remarks are written as they are, so they must not contain a bar or a line
        // break.
        out << "| " << r.row << " | " << r.subject << " | " << r.reference << " | "
            << FormatTime(r.subjectTimes.wall) << " | " << FormatTime(r.subjectTimes.cpu) << " | "
            << FormatTime(r.referenceTimes.wall) << " | " << FormatTime(r.referenceTimes.cpu) << " | "
            << FormatRatio(r.subjectTimes.wall, r.referenceTimes.wall) << " | "
            << FormatRatio(r.subjectTimes.cpu, r.referenceTimes.cpu) << " | " << r.remark << " |\n";
    }
}
