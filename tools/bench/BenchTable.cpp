// velmar-bench: the engine's benchmark table. Each row times a piece of the engine beside a
// reference doing the least that the same job needs, in the same world and the same run, and
// prints one Markdown table of medians and ratios. Start it through scripts/bench.
//
// The engine logs to standard output; while the rows run, that goes to standard error, so
// standard output carries the table alone.

#include "BenchWorld.h"
#include "CullingRows.h"
#include "DeletionRows.h"
#include "DisplayRows.h"
#include "LoadingRows.h"
#include "PacedRows.h"
#include "PhysicsRows.h"
#include "RowRunner.h"
#include "ScriptRows.h"
#include "SoundRows.h"
#include "StartupRows.h"
#include "TablePrinter.h"
#include "TerrainRows.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SOptions
{
    int repetitions = 31;
    std::string filter;
};

void PrintUsage(std::ostream& out)
{
    out << "usage: velmar-bench [--repetitions N] [--filter TEXT]\n"
           "  --repetitions N  timed samples of each side of a row (default 31)\n"
           "  --filter TEXT    run only the rows whose name contains TEXT\n";
}

// 0 to go on, 1 after --help, 2 for a bad option.
int ParseOptions(int argc, char** argv, SOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            PrintUsage(std::cout);
            return 1;
        }
        if ((arg == "--repetitions" || arg == "--filter") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--filter") {
                options->filter = value;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (*end == '\0' && n >= 1 && n <= 10000) {
                options->repetitions = int(n);
                continue;
            }
        }
        std::cerr << "velmar-bench: bad option " << arg << "\n";
        PrintUsage(std::cerr);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Sound rows measure the engine's work, not a sound card's: OpenAL Soft's silent output.
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (const int child = RunLoadingChild(argc, argv); child >= 0)
        return child;
    if (const int child = RunFirstFrameChild(argc, argv); child >= 0)
        return child;
    if (const int child = RunPacedSceneChild(argc, argv); child >= 0)
        return child;
    SOptions options;
    if (const int parsed = ParseOptions(argc, argv, &options); parsed != 0)
        return parsed == 1 ? 0 : 2;

    std::cout.flush();
    const int tableFd = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);

    std::ostringstream table;
    try {
        // First, before this process starts SDL on the dummy driver.
        const std::vector<SBenchResult> drawn = RunDisplayRows(options.filter, options.repetitions);
        CBenchWorld world;
        // New kinds of rows (the frame by subsystem, physics with events, loading, animation)
        // join this list; each keeps its own world inside its setUp and tearDown.
        std::vector<SBenchRow> rows;
        for (auto&& group : {MakeCullingRows(world), MakeScriptRows(), MakeDeletionRows(), MakeLoadingRows(),
                              MakeTerrainRows(), MakePhysicsRows(), MakeSoundRows()})
            rows.insert(rows.end(), group.begin(), group.end());

        std::vector<SBenchResult> results;
        for (const SBenchRow& row : rows) {
            if (!options.filter.empty() && row.name.find(options.filter) == std::string::npos)
                continue;
            std::cerr << "velmar-bench: " << row.name << "\n";
            results.push_back(RunBenchRow(row, options.repetitions));
        }
        results.insert(results.end(), drawn.begin(), drawn.end());
        if (results.empty()) {
            std::cerr << "velmar-bench: no row's name contains \"" << options.filter << "\"\n";
            return 2;
        }
        table << "Medians of " << options.repetitions
              << " interleaved repetitions; times per operation (one pass, one event, one call, one sweep,"
                 " one frame, one start).\n\n";
        PrintBenchTable(results, table);
    } catch (const std::exception& error) {
        std::cerr << "velmar-bench: " << error.what() << "\n";
        return 1;
    }
    std::cout.flush();
    const std::string text = table.str();
    if (write(tableFd, text.data(), text.size()) != ssize_t(text.size()))
        return 1;
    close(tableFd);
    return 0;
}
