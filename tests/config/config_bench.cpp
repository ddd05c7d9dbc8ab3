// ReadAdapterConfig on configurations of 1, 100 and 10,000 devices, for the
// first and the last device of the file, through the Linux INI reader.
//
//   build/native/bin/zemlink_config_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "links/adapter_config.hpp"

namespace {

// A file like the ones the library is given: one adapter entry per device,
// with a device entry between every ten.
std::string WriteConfiguration(int devices) {
    const std::string path = "./zem_bench_" + std::to_string(devices) + ".ini";
    FILE* f = fopen(path.c_str(), "wb");
    for (int d = 1; d <= devices; ++d) {
        fprintf(f, "[ZEMInformation%d]\r\nZEMParams=TCP/IP IP=10.0.%d.%d PORT=%d\r\n", d, d / 256 % 256, d % 256,
                3000 + d);
        if (d % 10 == 0)
            fprintf(f, "[DeviceInformation%d]\r\nDeviceName=Rig %d\r\nDeviceDescription=USB adapter\r\n"
                       "DeviceParams=HighSpeed\r\n", d, d);
    }
    fclose(f);
    return path;
}

void ReadDevice(benchmark::State& state, bool last) {
    const int devices = static_cast<int>(state.range(0));
    const std::string path = WriteConfiguration(devices);
    const auto device = static_cast<int16_t>(last ? devices : 1);
    for (auto _ : state) {
        zem::AdapterConfig config{};
        config.DeviceNumber = device;
        const int32_t result = zem::ReadAdapterConfig(&config, path.c_str());
        if (result != 0) state.SkipWithError("the device was not found");
        benchmark::DoNotOptimize(config);
    }
    remove(path.c_str());
}

void FirstDevice(benchmark::State& state) { ReadDevice(state, false); }
void LastDevice(benchmark::State& state) { ReadDevice(state, true); }

BENCHMARK(FirstDevice)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LastDevice)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
