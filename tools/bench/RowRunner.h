#pragma once

#include <functional>
#include <string>
#include <vector>

// One side of a benchmark row: what is timed, and what must happen around it untimed.
struct SBenchCase
{
    std::string name;
    // Run before every timed sample, untimed (may be empty).
    std::function<void()> prepare;
    // The timed work: one call does `operations` operations.
    std::function<void()> run;
    // Run after every timed sample, untimed (may be empty).
    std::function<void()> finish;
    int operations = 1;
};

// One line of the table: a subject measured beside its reference in the same world.
struct SBenchRow
{
    std::string name;
    SBenchCase subject;
    SBenchCase reference;
    // Build and tear down what both sides share, untimed (may be empty).
    std::function<void()> setUp;
    std::function<void()> tearDown;
    // Called after the repetitions, before tearDown: a short remark for the table (may be empty),
    // such as a count showing that both sides did the same work.
    std::function<std::string()> remark;
    // At most this many rounds, whatever the run asks for (0: no limit): for rows whose single
    // operation takes a second.
    int maxRepetitions = 0;
};

// Medians of one case, in seconds per operation.
struct SBenchTimes
{
    double wall = 0.0;
    double cpu = 0.0;
};

// What one row measured.
struct SBenchResult
{
    std::string row;
    std::string subject;
    std::string reference;
    SBenchTimes subjectTimes;
    SBenchTimes referenceTimes;
    int repetitions = 0;
    std::string remark;
};

// Runs the row: setUp, one untimed warm-up of each side, then `repetitions` rounds in which the
// subject and the reference take turns (their order alternating from round to round, so a drift
// in the machine's speed falls on both alike), then tearDown. Returns the medians of each side.
SBenchResult RunBenchRow(const SBenchRow& row, int repetitions);

// The median of values; 0 for none.
double Median(std::vector<double> values);
