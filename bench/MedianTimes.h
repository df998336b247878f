#pragma once

// A console reporter that also keeps the time of an iteration of each
// benchmark in seconds, by its full name ("BM_Name" or "BM_Name/16"), so a
// benchmark program can print its figures against their targets at the end.
// With repetitions (--benchmark_repetitions) the figure is the median of the
// repetitions' means, not the last repetition's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The median of the times; 0 for none.
inline double MedianOf(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const std::size_t half = times.size() / 2;
    return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

class MedianTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations <= 0 || run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::vector<double> &times = m_repetitions[run.benchmark_name()];
            times.push_back(run.real_accumulated_time / double(run.iterations));
            median[run.benchmark_name()] = MedianOf(times);
            std::vector<double> &cpuTimes = m_cpuRepetitions[run.benchmark_name()];
            cpuTimes.push_back(run.cpu_accumulated_time / double(run.iterations));
            cpuMedian[run.benchmark_name()] = MedianOf(cpuTimes);
        }
    }

    std::map<std::string, double> median;
    std::map<std::string, double> cpuMedian;

    // Prints each benchmark's median time of an iteration, over all
    // repetitions, in ms or, below a millisecond, in us.
    void PrintMedians() const
    {
        for (const auto &[name, seconds] : median) {
            if (seconds >= 1e-3)
                std::printf("%s: %.2f ms (median)\n", name.c_str(), seconds * 1e3);
            else
                std::printf("%s: %.1f us (median)\n", name.c_str(), seconds * 1e6);
        }
    }

private:
    std::map<std::string, std::vector<double>> m_repetitions;
    std::map<std::string, std::vector<double>> m_cpuRepetitions;
};
