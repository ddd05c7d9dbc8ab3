// SPDX-License-Identifier: Apache-2.0
// A program that opens and closes the last link of a kind again and again
// loads and unloads the module each time. Each module we ship must let go
// of everything it took at each unload: a module that kept one
// thread-local-storage index per load would end the process after about a
// thousand cycles on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "core/os/sanitizer_build.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

// A sanitizer's runtime makes each load and unload many times dearer; the
// index kept per load that ends a process shows on Windows builds, which
// are never sanitized, and a sanitized run still sees a leak per cycle.
constexpr int kCycles = ZEM_SANITIZER_BUILD ? 500 : 5000;

#if defined(_WIN32)
// The index the next TlsAlloc hands out: it moves when one was kept.
DWORD NextTlsIndex() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}
#endif

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

// The module at path is loaded by each open and unloaded by each close.
void Cycle(const std::string& path, const std::string& also) {
    ASSERT_EQ(SetSerialDLL(path.c_str()), 0) << path;
#if defined(_WIN32)
    const DWORD tlsBefore = NextTlsIndex();
#endif
    int cycles = 0;
    for (; cycles < kCycles; ++cycles) {
        LinkParams params{};
        params.Serial.ComPort = 1;
        LinkHandle link = 0;
        const int32_t opened = InitCommLink(&link, &params);
        const int32_t closed = opened == 0 ? RestoreCommLink(link) : -1;
        if (opened != 0 || closed != 0) {
            ADD_FAILURE() << "cycle " << cycles << ": open " << opened << ", close " << closed;
            break;
        }
    }
    EXPECT_EQ(cycles, kCycles);
    EXPECT_FALSE(IsModuleLoaded(path)) << path;
    if (!also.empty()) {
        EXPECT_FALSE(IsModuleLoaded(also)) << also;
    }
#if defined(_WIN32)
    EXPECT_EQ(NextTlsIndex(), tlsBefore) << "a module kept thread-local-storage indexes";
#endif
}

TEST(ModuleReload, TheStandinLoadedAndUnloadedAgainAndAgain) { Cycle(ModulePath("zemlink_standin"), ""); }

// The shipped tracer, in a folder of its own with its settings beside it,
// in front of the stand-in: each cycle loads and unloads both.
TEST(ModuleReload, TheTracerLoadedAndUnloadedAgainAndAgain) {
    const std::string standin = ModulePath("zemlink_standin");
    const std::string tracer = ModulePath("reload-tracer/zemlink_tracer");
    // The tracer takes a relative name from its own folder.
#if defined(_WIN32)
    const std::string standinFromTracer = "..\\zemlink_standin.dll";
#else
    const std::string standinFromTracer = "../zemlink_standin.so";
#endif
    std::ofstream(Folder(tracer) + "zemlink_tracer.ini")
        << "module = " << standinFromTracer << "\nlog = reload.log\n";
    std::remove((Folder(tracer) + "reload.log").c_str());
    Cycle(tracer, standin);

    std::ifstream log(Folder(tracer) + "reload.log");
    int lets = 0;
    for (std::string line; std::getline(log, line);) lets += line.find("tracer: let go of") != std::string::npos;
    EXPECT_EQ(lets, kCycles) << "the tracer let go of the real module at each last close";
}

}  // namespace
}  // namespace zem::test
