#pragma once

// Sides of a comparison timed in turn inside every round, so that the
// machine's load at any moment falls on all of them alike: in each iteration
// of a benchmark every side runs once, the order rotated by one from round to
// round (for two sides: the first of the pair alternating). Each round's
// times are kept, and the figures printed at the end come from them only:
// the median and the slowest round of each side, the median and the largest
// of the per-round ratios, the growth exponent of each round, and whether
// the target is met by the medians.
//
// A side gives the seconds that count: Timed(work) times the whole call; a
// side that times a part of its work itself returns that part. A side that
// fails throws; the benchmark then ends with the error and keeps none of
// its rounds. No round is left out: the first call of each side counts.
//
// What the calling thread went through while a side was timed is kept with
// each round (Usage: involuntary context switches, waits, page faults, its
// time on the processor), read before the clock starts and after it stops;
// the goal lines are followed by what the slowest round had against the
// median round, to tell the machine's slow rounds from the work's own.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rounds {

// What the calling thread went through: the times the scheduler took the
// processor from it (preemptions), the times it gave it up to wait, its
// page faults, and its seconds on the processor.
struct Usage
{
    long preemptions = 0;
    long waits = 0;
    long faults = 0;
    double cpu = 0;

    // Read before a span: the processor's clock last, next to the span.
    static Usage Before()
    {
        Usage u = Counts();
        u.cpu = Cpu();
        return u;
    }

    // Read after a span: the processor's clock first.
    static Usage After()
    {
        const double cpu = Cpu();
        Usage u = Counts();
        u.cpu = cpu;
        return u;
    }

    static Usage Counts()
    {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return {r.ru_nivcsw, r.ru_nvcsw, r.ru_minflt + r.ru_majflt, 0};
    }

    static double Cpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    Usage &operator+=(const Usage &o)
    {
        preemptions += o.preemptions;
        waits += o.waits;
        faults += o.faults;
        cpu += o.cpu;
        return *this;
    }

    friend Usage operator-(const Usage &a, const Usage &b)
    {
        return {a.preemptions - b.preemptions, a.waits - b.waits, a.faults - b.faults, a.cpu - b.cpu};
    }
};

// The usage of the spans Timed measured on this thread since Run last
// looked, and whether there was any.
struct TimedUsage
{
    Usage sum;
    bool any = false;
};

inline TimedUsage &ThreadTimedUsage()
{
    static thread_local TimedUsage usage;
    return usage;
}

// The seconds the call took. The thread's usage is read outside the timed
// span and added to what the current side of Run went through.
template <typename Work>
double Timed(Work &&work)
{
    const Usage before = Usage::Before();
    const auto start = std::chrono::steady_clock::now();
    std::forward<Work>(work)();
    const auto end = std::chrono::steady_clock::now();
    const Usage after = Usage::After();
    TimedUsage &kept = ThreadTimedUsage();
    kept.sum += after - before;
    kept.any = true;
    return std::chrono::duration<double>(end - start).count();
}

struct Side
{
    std::string name;
    std::function<double()> seconds;
};

// Each round's seconds of every side of a group, by the side's name.
struct Group
{
    std::map<std::string, std::vector<double>> seconds;
    // A round's seconds of the side, or 0 when the side did not run in it.
    std::vector<std::map<std::string, double>> rounds;
    // What the thread went through in the timed spans of each side of a
    // round (in the whole call of a side that used no Timed), by round.
    std::vector<std::map<std::string, Usage>> usage;
};

inline std::map<std::string, Group> &Groups()
{
    static std::map<std::string, Group> groups;
    return groups;
}

// Runs every side once in each iteration of `state`, round by round, the
// first side of a round rotated; Google Benchmark shows the first side's
// time of an iteration. Rounds of further repetitions add to the group.
inline void Run(benchmark::State &state, const std::string &group, const std::vector<Side> &sides)
{
    std::vector<std::map<std::string, double>> kept;
    std::vector<std::map<std::string, Usage>> keptUsage;
    std::size_t round = 0;
    for (auto _ : state) {
        std::map<std::string, double> times;
        std::map<std::string, Usage> usage;
        try {
            for (std::size_t k = 0; k < sides.size(); ++k) {
                const Side &side = sides[(round + k) % sides.size()];
                ThreadTimedUsage() = {};
                const Usage before = Usage::Before();
                times[side.name] = side.seconds();
                const Usage whole = Usage::After() - before;
                const TimedUsage &timed = ThreadTimedUsage();
                usage[side.name] = timed.any ? timed.sum : whole;
            }
        } catch (const std::exception &e) {
            state.SkipWithError((group + ": " + e.what()).c_str());
            return;
        }
        state.SetIterationTime(times[sides.front().name]);
        kept.push_back(std::move(times));
        keptUsage.push_back(std::move(usage));
        ++round;
    }
    Group &g = Groups()[group];
    // Rounds a benchmark kept by hand have no usage.
    g.usage.resize(g.rounds.size());
    for (std::size_t r = 0; r < kept.size(); ++r) {
        for (const auto &[name, seconds] : kept[r])
            g.seconds[name].push_back(seconds);
        g.rounds.push_back(std::move(kept[r]));
        g.usage.push_back(std::move(keptUsage[r]));
    }
}

// One side, timed alone in every round.
inline void Run(benchmark::State &state, const std::string &group, std::function<double()> seconds)
{
    Run(state, group, {Side{group, std::move(seconds)}});
}

struct Stats
{
    double median = 0;
    double max = 0;
    std::size_t count = 0;
};

inline Stats StatsOf(std::vector<double> values)
{
    Stats s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    s.median = values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
    s.max = values.back();
    return s;
}

// A time with its unit: seconds from 1 s, milliseconds from 1 ms, else
// microseconds.
inline std::string Duration(double seconds)
{
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

inline const Group *Find(const std::string &group)
{
    const auto it = Groups().find(group);
    return it == Groups().end() || it->second.rounds.empty() ? nullptr : &it->second;
}

// The side's per-round seconds, empty when it has none.
inline std::vector<double> SecondsOf(const std::string &group, const std::string &side)
{
    const Group *g = Find(group);
    if (!g)
        return {};
    const auto it = g->seconds.find(side);
    return it == g->seconds.end() ? std::vector<double>{} : it->second;
}

inline std::vector<double> SecondsOf(const std::string &group)
{
    return SecondsOf(group, group);
}

// "median 12.30 ms, slowest 14.10 ms" of a side's rounds.
inline std::string MedianAndMax(const Stats &s)
{
    return "median " + Duration(s.median) + ", slowest " + Duration(s.max);
}

inline const char *Met(bool met)
{
    return met ? "met" : "not met";
}

// A side against a time target: "<title>: median .., slowest .. over n
// rounds; target <= ..: met" (met when the median is within the target;
// none when target <= 0). Returns false when the side has no rounds.
inline bool PrintTime(const std::string &title, const std::vector<double> &seconds, double target)
{
    if (seconds.empty())
        return false;
    const Stats s = StatsOf(seconds);
    std::printf("%s: %s over %zu rounds", title.c_str(), MedianAndMax(s).c_str(), s.count);
    if (target > 0)
        std::printf("; target <= %s: %s (median %.2f of it)\n", Duration(target).c_str(), Met(s.median <= target),
                    s.median / target);
    else
        std::printf(" (no target)\n");
    return true;
}

// The line that judges a figure against its goal, the goal itself and never
// an easier target: "  goal <= G: median M met, slowest S not met" (the
// slowest round, or the largest ratio, judged as well as the median).
inline void PrintGoalLine(const std::string &goal, const std::string &median, bool medianMet,
                          const std::string &slowest, bool slowestMet)
{
    std::printf("  goal <= %s: median %s %s, slowest %s %s\n", goal.c_str(), median.c_str(), Met(medianMet),
                slowest.c_str(), Met(slowestMet));
}

// A side against the time it must keep: its rounds, then the goal line.
// Returns false when the side has no rounds.
inline bool PrintGoal(const std::string &title, const std::vector<double> &seconds, double goal)
{
    if (seconds.empty())
        return false;
    const Stats s = StatsOf(seconds);
    std::printf("%s: %s over %zu rounds\n", title.c_str(), MedianAndMax(s).c_str(), s.count);
    PrintGoalLine(Duration(goal), Duration(s.median), s.median <= goal, Duration(s.max), s.max <= goal);
    return true;
}

// The usage a side's round went through, or none when the group kept none
// (a group filled by hand) or the side did not run in that round.
inline const Usage *UsageOf(const Group &g, std::size_t round, const std::string &side)
{
    if (round >= g.usage.size())
        return nullptr;
    const auto it = g.usage[round].find(side);
    return it == g.usage[round].end() ? nullptr : &it->second;
}

// "3 preemptions, 0 waits, 0 page faults, 45.0 us on the processor"
inline std::string UsageText(const Usage &u)
{
    char text[160];
    std::snprintf(text, sizeof text, "%ld preemptions, %ld waits, %ld page faults, %s on the processor",
                  u.preemptions, u.waits, u.faults, Duration(u.cpu).c_str());
    return text;
}

// Rounds of a group by a value of theirs, from the smallest: the value and
// the round's index, for every round that has one.
using Ranked = std::vector<std::pair<double, std::size_t>>;

inline Ranked Ranking(Ranked values)
{
    std::stable_sort(values.begin(), values.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    return values;
}

// The round at the median of a ranking (the lower of the two middle ones).
inline std::size_t MedianRound(const Ranked &ranked)
{
    return ranked[(ranked.size() - 1) / 2].second;
}

// What a side's slowest round went through against its median round, in
// how many rounds the scheduler took the processor from it, and the
// slowest of the rounds it kept the processor throughout: "  slowest round
// 131 us: 3 preemptions, ...; median round 34.0 us: 0 preemptions, ...;
// preempted in 12 of 2000 rounds; slowest round without a preemption
// 88.1 us: ..." (that last when the slowest round was preempted). A round
// long on the clock but short on the processor with no preemption lost its
// time outside the system's view (the host ran something else on the
// processor). Nothing when the group kept no usage.
inline void PrintRoundUsage(const std::string &group, const std::string &side)
{
    const Group *g = Find(group);
    if (!g)
        return;
    Ranked ranked;
    std::size_t preempted = 0;
    std::optional<std::pair<double, std::size_t>> unpreempted;
    for (std::size_t r = 0; r < g->rounds.size(); ++r) {
        const auto it = g->rounds[r].find(side);
        const Usage *u = UsageOf(*g, r, side);
        if (it == g->rounds[r].end() || !u)
            continue;
        ranked.push_back({it->second, r});
        if (u->preemptions > 0)
            ++preempted;
        else if (!unpreempted || it->second > unpreempted->first)
            unpreempted = {it->second, r};
    }
    if (ranked.empty())
        return;
    ranked = Ranking(std::move(ranked));
    const std::size_t slowest = ranked.back().second;
    const std::size_t median = MedianRound(ranked);
    std::printf("  slowest round %s: %s; median round %s: %s; preempted in %zu of %zu rounds",
                Duration(ranked.back().first).c_str(), UsageText(*UsageOf(*g, slowest, side)).c_str(),
                Duration(ranked[(ranked.size() - 1) / 2].first).c_str(), UsageText(*UsageOf(*g, median, side)).c_str(),
                preempted, ranked.size());
    if (unpreempted && unpreempted->second != slowest)
        std::printf("; slowest round without a preemption %s: %s", Duration(unpreempted->first).c_str(),
                    UsageText(*UsageOf(*g, unpreempted->second, side)).c_str());
    std::printf("\n");
}

// A side of a group against the time it must keep: its rounds, the goal
// line, and what its slowest round went through against its median round.
inline bool PrintGoal(const std::string &title, const std::string &group, const std::string &side, double goal)
{
    if (!PrintGoal(title, SecondsOf(group, side), goal))
        return false;
    PrintRoundUsage(group, side);
    return true;
}

// The per-round ratios a / b of two sides of a group, in the rounds that
// ran both, with the index of each round.
inline Ranked RatioRounds(const std::string &group, const std::string &a, const std::string &b)
{
    Ranked ratios;
    if (const Group *g = Find(group))
        for (std::size_t r = 0; r < g->rounds.size(); ++r) {
            const auto &round = g->rounds[r];
            const auto x = round.find(a);
            const auto y = round.find(b);
            if (x != round.end() && y != round.end() && y->second > 0)
                ratios.push_back({x->second / y->second, r});
        }
    return ratios;
}

// The per-round ratios a / b of two sides of a group, in the rounds that
// ran both.
inline std::vector<double> RatiosOf(const std::string &group, const std::string &a, const std::string &b)
{
    std::vector<double> ratios;
    for (const auto &[ratio, round] : RatioRounds(group, a, b))
        ratios.push_back(ratio);
    return ratios;
}

// What the round of the largest ratio a / b went through against the round
// of the median ratio, each side's time and usage in it:
// "  largest ratio's round (1.64): a 283 ms, 19 preemptions, ...; b 172 ms,
// ...; median ratio's round (1.08): ...; a/b on the processor per round:
// median 1.06, largest 1.12". Nothing when the group kept no usage.
inline void PrintRatioRoundUsage(const std::string &group, const std::string &a, const std::string &b)
{
    const Group *g = Find(group);
    if (!g)
        return;
    Ranked ranked;
    std::vector<double> onProcessor;
    for (const auto &[ratio, round] : RatioRounds(group, a, b)) {
        const Usage *x = UsageOf(*g, round, a);
        const Usage *y = UsageOf(*g, round, b);
        if (!x || !y)
            continue;
        ranked.push_back({ratio, round});
        if (y->cpu > 0)
            onProcessor.push_back(x->cpu / y->cpu);
    }
    if (ranked.empty())
        return;
    ranked = Ranking(std::move(ranked));
    const auto sides = [&](std::size_t r) {
        return a + " " + Duration(g->rounds[r].at(a)) + ", " + UsageText(*UsageOf(*g, r, a)) + "; " + b + " " +
               Duration(g->rounds[r].at(b)) + ", " + UsageText(*UsageOf(*g, r, b));
    };
    std::printf("  largest ratio's round (%.2f): %s; median ratio's round (%.2f): %s", ranked.back().first,
                sides(ranked.back().second).c_str(), ranked[(ranked.size() - 1) / 2].first,
                sides(MedianRound(ranked)).c_str());
    // The same ratio of the thread's seconds on the processor: what is left
    // of the slowest ratio without the time the machine kept it waiting.
    if (!onProcessor.empty()) {
        const Stats cpu = StatsOf(onProcessor);
        std::printf("; %s/%s on the processor per round: median %.2f, largest %.2f", a.c_str(), b.c_str(), cpu.median,
                    cpu.max);
    }
    std::printf("\n");
}

// Two sides of a group and their ratio: each side's median and slowest
// round, then the median and the largest per-round ratio a / b, and
// against a target (the ratio's median at most `target`; none when
// target <= 0) whether it is met.
inline bool PrintRatio(const std::string &title, const std::string &group, const std::string &a,
                       const std::string &b, double target)
{
    const std::vector<double> ratios = RatiosOf(group, a, b);
    if (ratios.empty())
        return false;
    const Stats r = StatsOf(ratios);
    std::printf("%s: %s %s; %s %s; %s/%s per round: median %.2f, largest %.2f over %zu rounds", title.c_str(),
                a.c_str(), MedianAndMax(StatsOf(SecondsOf(group, a))).c_str(), b.c_str(),
                MedianAndMax(StatsOf(SecondsOf(group, b))).c_str(), a.c_str(), b.c_str(), r.median, r.max,
                r.count);
    if (target > 0)
        std::printf("; target <= %.2f: %s\n", target, Met(r.median <= target));
    else
        std::printf(" (no target)\n");
    return true;
}

// Two sides of a group against the ratio a / b they must keep: each side's
// median and slowest round and the per-round ratios, then the goal line on
// the ratios' median and largest. Returns false when no round ran both.
inline bool PrintRatioGoal(const std::string &title, const std::string &group, const std::string &a,
                           const std::string &b, double goal)
{
    const std::vector<double> ratios = RatiosOf(group, a, b);
    if (ratios.empty())
        return false;
    const Stats r = StatsOf(ratios);
    std::printf("%s: %s %s; %s %s; %s/%s per round over %zu rounds\n", title.c_str(), a.c_str(),
                MedianAndMax(StatsOf(SecondsOf(group, a))).c_str(), b.c_str(),
                MedianAndMax(StatsOf(SecondsOf(group, b))).c_str(), a.c_str(), b.c_str(), r.count);
    char text[3][32];
    std::snprintf(text[0], sizeof text[0], "%.2f", goal);
    std::snprintf(text[1], sizeof text[1], "%.2f", r.median);
    std::snprintf(text[2], sizeof text[2], "%.2f", r.max);
    PrintGoalLine(text[0], text[1], r.median <= goal, text[2], r.max <= goal);
    PrintRatioRoundUsage(group, a, b);
    return true;
}

// The largest growth exponent that still reads as linear, between the
// smallest and the largest size of a round.
constexpr double kLinearExponent = 1.10;

// A size of a growth: the side of the group that measured it, and the
// amount of work it names (frames, rows).
struct Size
{
    std::string side;
    double n = 0;
};

// The exponents e of t ~ n^e from one size to another, one a round that ran
// both.
inline std::vector<double> ExponentsOf(const std::string &group, const Size &from, const Size &to)
{
    std::vector<double> exponents;
    for (const double ratio : RatiosOf(group, to.side, from.side))
        exponents.push_back(std::log(ratio) / std::log(to.n / from.n));
    return exponents;
}

// The time of each size (median, slowest, and the time a unit), the median
// exponent of each step from one size to the next, and the exponent from
// sizes[from] to the last size, taken in every round that ran both ends;
// the target (linear: n^kLinearExponent at most) met when the median
// exponent is within it. A size below `from` is shown but left out of the
// target, as where a fixed cost makes small sizes look cheap. Returns false
// when no round ran both ends.
inline bool PrintGrowth(const std::string &title, const std::string &group, const std::vector<Size> &sizes,
                        const char *unit, std::size_t from = 0)
{
    if (from + 1 >= sizes.size())
        return false;
    const std::vector<double> exponents = ExponentsOf(group, sizes[from], sizes.back());
    if (exponents.empty())
        return false;
    std::printf("%s by %s:\n", title.c_str(), unit);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Size &size = sizes[i];
        const Stats s = StatsOf(SecondsOf(group, size.side));
        if (!s.count)
            continue;
        std::printf("  %g %s: %s; %s a unit (median)", size.n, unit, MedianAndMax(s).c_str(),
                    Duration(s.median / size.n).c_str());
        if (i > 0) {
            const Stats step = StatsOf(ExponentsOf(group, sizes[i - 1], size));
            if (step.count)
                std::printf("; n^%.2f from %g", step.median, sizes[i - 1].n);
        }
        std::printf("\n");
    }
    const Stats e = StatsOf(exponents);
    std::printf("  grows as n^%.2f from %g to %g %s (median of %zu rounds, largest n^%.2f); target linear, "
                "n^%.2f at most: %s\n",
                e.median, sizes[from].n, sizes.back().n, unit, e.count, e.max, kLinearExponent,
                Met(e.median <= kLinearExponent));
    return true;
}

} // namespace rounds
