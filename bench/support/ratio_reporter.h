// A console reporter that also keeps each benchmark's time per iteration, so that a benchmark
// program can finish by printing the ratios its targets are stated in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zachet::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                m_times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Time per iteration of the benchmark named `name`, in the benchmark's time unit; 0 if absent.
    double time(const std::string& name) const {
        auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }
    // Prints "label: a / b = ratio (target <= limit)" and returns whether the target holds.
    // Each time is first divided by its divisor, so that costs per item can be compared.
    bool ratio(const char* label, const std::string& a, const std::string& b, double limit,
               double aDivisor = 1, double bDivisor = 1) const {
        const double ta = time(a) / aDivisor, tb = time(b) / bDivisor;
        if (ta <= 0 || tb <= 0) return true;  // filtered out of this run
        const double r = ta / tb;
        std::printf("%-48s %10.3f / %10.3f = %5.2fx (target <= %gx) %s\n", label, ta, tb, r, limit,
                    r <= limit ? "ok" : "MISSED");
        return r <= limit;
    }

private:
    std::map<std::string, double> m_times;
};

// argv with repetitions and random interleaving switched on ahead of the caller's own flags.
inline std::vector<char*> withDefaultFlags(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args{argv[0], repetitions, interleave, aggregates};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    // argv[argc] is a null pointer, as main's own: it stays in the vector's storage past the end.
    args.push_back(nullptr);
    args.pop_back();
    return args;
}

}  // namespace zachet::bench
