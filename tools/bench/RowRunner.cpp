/*
 * Times each row as pairs of untimed preparation, timed run and untimed finish, and reduces the
 * samples to medians. RunBenchRow drives everything: Sample reads both clocks around one run and
 * stores seconds per operation, and a null sample target makes that run a warm-up. Wall and CPU
 * medians are taken separately, so the two may come from different rounds.
 */
#include "RowRunner.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// Sums the CPU time of all threads in the process, so it can grow faster than wall time.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct SSamples
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

void Sample(const SBenchCase& side, SSamples* samples)
{
    if (side.prepare)
        side.prepare();
    const double wall0 = WallSeconds();
    const double cpu0 = ProcessCpuSeconds();
    side.run();
    const double cpu1 = ProcessCpuSeconds();
    const double wall1 = WallSeconds();
    if (side.finish)
        side.finish();
    if (samples == nullptr)
        return;
    // A count below 1 is taken as 1, which keeps the division defined.
    const double operations = double(std::max(side.operations, 1));
    samples->wall.push_back((wall1 - wall0) / operations);
    samples->cpu.push_back((cpu1 - cpu0) / operations);
}

} // namespace

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

SBenchResult RunBenchRow(const SBenchRow& row, int repetitions)
{
    // The row's limit can only lower the count: 20 asked with a limit of 5 runs 5.
    if (row.maxRepetitions > 0)
        repetitions = std::min(repetitions, row.maxRepetitions);
    if (row.setUp)
        row.setUp();
    // Caches, lazily built structures and the allocator's pools settle before anything counts.
    Sample(row.subject, nullptr);
    Sample(row.reference, nullptr);

    SSamples subject;
    SSamples reference;
    for (int i = 0; i < repetitions; ++i) {
        if (i % 2 == 0) {
            Sample(row.subject, &subject);
            Sample(row.reference, &reference);
        } else {
            Sample(row.reference, &reference);
            Sample(row.subject, &subject);
        }
    }

    SBenchResult result;
    result.row = row.name;
    result.subject = row.subject.name;
    result.reference = row.reference.name;
    result.subjectTimes = {Median(subject.wall), Median(subject.cpu)};
    result.referenceTimes = {Median(reference.wall), Median(reference.cpu)};
    result.repetitions = repetitions;
    if (row.remark)
        result.remark = row.remark();
    if (row.tearDown)
        row.tearDown();
    return result;
}
