// What checked access costs: the same fill and sum of an N x N array through
// Array2D, through raw int** rows, and through std::vector<std::vector<int>>
// with .at() and with operator[]. After the usual report the suite prints the
// ratios of checked access to .at() and to raw rows, from the same run.
#include "arrays.hpp"
#include "redirected_stdout.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The trace of a large array is a million lines: while one of these lives,
// standard output goes to the null device, where there is one.
class QuietStdout {
public:
    QuietStdout() noexcept
    {
        try {
#if defined(_WIN32)
            redirected.emplace("NUL");
#else
            redirected.emplace("/dev/null");
#endif
        } catch (const std::exception&) {
            // The trace then shows, and costs a little more: nothing is lost.
        }
    }

private:
    std::optional<RedirectedStdout> redirected;
};

// The four ways to reach element [i][j] of an n x n array of int.
class Checked {
public:
    explicit Checked(int n) : array(quietly_built(n)) {}
    Checked(const Checked&) = delete;
    Checked& operator=(const Checked&) = delete;
    ~Checked()
    {
        const QuietStdout quiet;
        array.reset();
    }
    int& operator()(int i, int j) { return (*array)[i][j]; }

private:
    static std::unique_ptr<Array2D> quietly_built(int n)
    {
        const QuietStdout quiet;
        return std::make_unique<Array2D>(n, n);
    }
    std::unique_ptr<Array2D> array;
};

class Raw {
public:
    explicit Raw(int n)
        : blocks(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n))), table(starts(blocks)),
          rows(table.data())
    {
    }
    int& operator()(int i, int j) { return rows[i][j]; }

private:
    static std::vector<int*> starts(std::vector<std::vector<int>>& blocks)
    {
        std::vector<int*> pointers(blocks.size());
        std::transform(blocks.begin(), blocks.end(), pointers.begin(), [](std::vector<int>& b) { return b.data(); });
        return pointers;
    }

    std::vector<std::vector<int>> blocks;
    std::vector<int*> table;
    int** rows;
};

using Nested = std::vector<std::vector<int>>;

Nested nested(int n)
{
    const auto size = static_cast<std::size_t>(n);
    Nested v(size, std::vector<int>(size));
    return v;
}

class VectorAt {
public:
    explicit VectorAt(int n) : v(nested(n)) {}
    int& operator()(int i, int j) { return v.at(static_cast<std::size_t>(i)).at(static_cast<std::size_t>(j)); }

private:
    Nested v;
};

class VectorIndex {
public:
    explicit VectorIndex(int n) : v(nested(n)) {}
    int& operator()(int i, int j) { return v[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; }

private:
    Nested v;
};

int side(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

template <class Grid> void fill(benchmark::State& state)
{
    const int n = side(state);
    Grid a(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                a(i, j) = 1;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

template <class Grid> void sum(benchmark::State& state)
{
    const int n = side(state);
    Grid a(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a(i, j) = i ^ j;
        }
    }
    for (auto _ : state) {
        long long total = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                total += a(i, j);
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

constexpr std::array<int, 3> sides{64, 256, 1024};

template <class Grid> void register_grid(const std::string& kind)
{
    using Work = void (*)(benchmark::State&);
    const std::array<std::pair<std::string, Work>, 2> works{{{"fill/", fill<Grid>}, {"sum/", sum<Grid>}}};
    for (const auto& [work, run] : works) {
        auto* benchmark = benchmark::RegisterBenchmark((work + kind).c_str(), run);
        for (const int n : sides) {
            benchmark->Arg(n);
        }
    }
}

// The usual console report, then the ratios of time per pass. Where the run
// was repeated the medians are used.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                auto& slot = times[run.run_name.str()];
                if (median || !slot.second) {
                    slot = {run.GetAdjustedCPUTime(), median};
                }
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nchecked time / other time (below 1: checked is faster)\n");
        std::printf("%-6s %-14s %8s %8s\n", "N", "against", "fill", "sum");
        for (const int n : sides) {
            for (const auto& other : {std::pair{"vector_at", ".at()"}, std::pair{"raw", "raw int**"}}) {
                std::printf("%-6d %-14s %8s %8s\n", n, other.second, ratio("fill", other.first, n).c_str(),
                            ratio("sum", other.first, n).c_str());
            }
        }
    }

private:
    [[nodiscard]] std::string ratio(const std::string& work, const std::string& other, int n) const
    {
        const auto checked = times.find(work + "/checked/" + std::to_string(n));
        const auto against = times.find(work + "/" + other + "/" + std::to_string(n));
        if (checked == times.end() || against == times.end() || against->second.first <= 0) {
            return "-";
        }
        std::ostringstream text;
        text << std::fixed << std::setprecision(2) << checked->second.first / against->second.first;
        return text.str();
    }

    // Time per pass, and whether it is a median.
    std::map<std::string, std::pair<double, bool>> times;
};

} // namespace

int main(int argc, char** argv)
{
    register_grid<Checked>("checked");
    register_grid<Raw>("raw");
    register_grid<VectorAt>("vector_at");
    register_grid<VectorIndex>("vector_index");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
