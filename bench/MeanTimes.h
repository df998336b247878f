#pragma once

// A console reporter that also keeps each benchmark's mean time per
// iteration in seconds, by its full name ("BM_Name" or "BM_Name/16"), so a
// benchmark program can print its figures against their targets at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MeanTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                mean[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> mean;
};
