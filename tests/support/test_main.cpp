// SPDX-License-Identifier: Apache-2.0
// The main of every test program. The program works in a folder of its
// own, work/<program> beside it, emptied at each start: whatever a run cut
// short left there (a pipe, a stray file) cannot break the next run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

std::filesystem::path ProgramFile() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::filesystem::path(std::string(path, length));
#else
    return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

bool EnterFreshFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!error) std::filesystem::create_directories(folder, error);
    if (!error) std::filesystem::current_path(folder, error);
    if (error) std::fprintf(stderr, "cannot work in %s: %s\n", folder.string().c_str(), error.message().c_str());
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path program = ProgramFile();
    if (!EnterFreshFolder(program.parent_path() / "work" / program.stem())) return 1;
    return RUN_ALL_TESTS();
}
