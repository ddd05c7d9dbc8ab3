// SPDX-License-Identifier: Apache-2.0
// The configuration reader on large files, through the Linux INI reader:
// ReadAdapterConfig on configurations of 1, 100 and 10,000 devices and of
// 50 MB, for the first and the last device of the file; and InitZEM on a
// redirect cycle through all 156 redirect devices at the end of a 20 MB and
// a 50 MB file.
//
//   build/native/bin/zemlink_config_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "links/adapter_config.hpp"
#include "zemlink.h"

namespace {

void WriteDevices(FILE* f, int devices) {
    for (int d = 1; d <= devices; ++d) {
        fprintf(f, "[ZEMInformation%d]\r\nZEMParams=TCP/IP IP=10.0.%d.%d PORT=%d\r\n", d, d / 256 % 256, d % 256,
                3000 + d);
        if (d % 10 == 0)
            fprintf(f, "[DeviceInformation%d]\r\nDeviceName=Rig %d\r\nDeviceDescription=USB adapter\r\n"
                       "DeviceParams=HighSpeed\r\n", d, d);
    }
}

// Sections nobody asks for, up to about megabytes MB.
void WriteFiller(FILE* f, long megabytes) {
    const long bytes = megabytes * 1000 * 1000;
    for (long i = 0; ftell(f) < bytes; ++i)
        fprintf(f, "[Station%ld]\r\nZEMParams=TCP/IP IP=10.1.%ld.%ld PORT=4000\r\nNote=spare\r\n", i, i / 256 % 256,
                i % 256);
}

// A file like the ones the library is given: one adapter entry per device,
// with a device entry between every ten; filler, when asked for, first.
std::string WriteConfiguration(int devices, long fillerMegabytes) {
    const std::string path = "./zem_bench_" + std::to_string(devices) + "_" + std::to_string(fillerMegabytes) + ".ini";
    FILE* f = fopen(path.c_str(), "wb");
    WriteFiller(f, fillerMegabytes);
    WriteDevices(f, devices);
    fclose(f);
    return path;
}

void ReadDevice(benchmark::State& state, bool last) {
    const int devices = static_cast<int>(state.range(0));
    const long filler = static_cast<long>(state.range(1));
    const std::string path = WriteConfiguration(devices, filler);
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

// Devices 100..255, each a serial entry on the next one's number and the
// last on the first's: InitZEM follows the whole cycle, reading every
// device, and ends in the serial open (no module here: 41).
void RedirectCycle(benchmark::State& state) {
    const long filler = static_cast<long>(state.range(0));
    const std::string path = "./zem_bench_cycle_" + std::to_string(filler) + ".ini";
    FILE* f = fopen(path.c_str(), "wb");
    WriteFiller(f, filler);
    for (int d = 100; d <= 255; ++d) fprintf(f, "[ZEMInformation%d]\r\nZEMParams=COM%d B19200\r\n", d, d == 255 ? 100 : d + 1);
    fclose(f);
    SetINIFile(path.c_str());
    SetSerialDLL("./no_serial_module_here.so");
    for (auto _ : state) {
        LinkHandle link = 0;
        if (InitZEM(&link, 100) != ERR_MODULE) state.SkipWithError("the cycle did not end in the serial open");
    }
    remove(path.c_str());
}

BENCHMARK(FirstDevice)->Args({1, 0})->Args({100, 0})->Args({10000, 0})->Args({10000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(LastDevice)->Args({1, 0})->Args({100, 0})->Args({10000, 0})->Args({10000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(RedirectCycle)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
