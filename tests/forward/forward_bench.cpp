// What a forward costs: the same do-nothing module entry called through the
// library and directly through its address, for a call with the instance
// alone (PauseTimer) and one with four arguments (LoadZEMBuffer). Prints
// each forwarded time over its direct time at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/module_files.hpp"
#include "zemlink.h"
#include "zemlink_entries.h"

namespace {

LinkHandle g_link = 0;
ZemEntry_PauseTimer g_pauseTimer = nullptr;
ZemEntry_LoadZEMBuffer g_loadZEMBuffer = nullptr;

void DirectPauseTimer(benchmark::State& state) {
    const uint16_t instance = static_cast<uint16_t>(g_link) & INSTANCE_MASK;
    for (auto _ : state) benchmark::DoNotOptimize(g_pauseTimer(instance));
}
void ForwardedPauseTimer(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PauseTimer(g_link));
}
void DirectLoadZEMBuffer(benchmark::State& state) {
    const uint16_t instance = static_cast<uint16_t>(g_link) & INSTANCE_MASK;
    Word32 data = 0x1234;
    for (auto _ : state) benchmark::DoNotOptimize(g_loadZEMBuffer(instance, data, 16, 64));
}
void ForwardedLoadZEMBuffer(benchmark::State& state) {
    Word32 data = 0x1234;
    for (auto _ : state) benchmark::DoNotOptimize(LoadZEMBuffer(g_link, data, 16, 64));
}
BENCHMARK(DirectPauseTimer);
BENCHMARK(ForwardedPauseTimer);
BENCHMARK(DirectLoadZEMBuffer);
BENCHMARK(ForwardedLoadZEMBuffer);

// Keeps each run's time per iteration beside the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string file = zem::test::ModulePath("zemlink_null");
    LinkParams params{};
    params.Serial.ComPort = 1;
    if (SetSerialDLL(file.c_str()) != 0 || InitCommLink(&g_link, &params) != 0) {
        std::fprintf(stderr, "cannot open a serial link on %s\n", file.c_str());
        return 1;
    }
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    g_pauseTimer = reinterpret_cast<ZemEntry_PauseTimer>(dlsym(module, "PauseTimer"));
    g_loadZEMBuffer = reinterpret_cast<ZemEntry_LoadZEMBuffer>(dlsym(module, "LoadZEMBuffer"));
    if (g_pauseTimer == nullptr || g_loadZEMBuffer == nullptr) {
        std::fprintf(stderr, "%s lacks the entries\n", file.c_str());
        return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the medians are compared.
    const auto timeOf = [&](const std::string& name) {
        for (const std::string& key : {name + "_median", name}) {
            const auto it = reporter.times.find(key);
            if (it != reporter.times.end()) return it->second;
        }
        return 0.0;
    };
    for (const char* call : {"PauseTimer", "LoadZEMBuffer"}) {
        const double direct = timeOf(std::string("Direct") + call);
        const double forwarded = timeOf(std::string("Forwarded") + call);
        if (direct > 0 && forwarded > 0) std::printf("%s: forwarded / direct = %.2f\n", call, forwarded / direct);
    }
    dlclose(module);
    benchmark::Shutdown();
    return RestoreCommLink(g_link) == 0 ? 0 : 1;
}
