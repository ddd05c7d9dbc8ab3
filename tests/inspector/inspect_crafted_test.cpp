// SPDX-License-Identifier: Apache-2.0
// Module files whose headers lie about their tables: the inspector answers
// each at once and in little memory, and its ELF reader tells an imported
// C++ name from an exported one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/os/sanitizer_build.hpp"
#include "tests/support/module_files.hpp"
#include "tests/inspector/crafted_modules.hpp"
#include "tests/support/run_program.hpp"
#include "tools/inspect/module_exports.hpp"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace zem::test {
namespace {

// A folder of the test's own, made fresh.
std::string FreshFolder(const std::string& name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directories(name);
    return name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#if !defined(_WIN32)
// The inspector in a child whose processor time and (outside a sanitizer
// build, whose runtime reserves terabytes of addresses) address space are
// limited: a parser that runs away is stopped instead of stalling the test
// or the machine. The exit code, or -1 when a limit stopped it.
int RunLimited(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cpu{10, 10};
        setrlimit(RLIMIT_CPU, &cpu);
        if (!ZEM_SANITIZER_BUILD) {
            const rlimit memory{512u << 20, 512u << 20};
            setrlimit(RLIMIT_AS, &memory);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<std::string> copies(args);
        std::string program = kHere + "zemlink-inspect";
        std::vector<char*> argv{program.data()};
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#else
int RunLimited(const std::vector<std::string>& args) { return RunProgram("zemlink-inspect", args).exitCode; }
#endif

std::vector<CraftedFile> CraftedFilesHere() {
#if defined(_WIN32)
    return CraftedPeFiles(sizeof(void*) == 8, false);
#else
    return CraftedElfFiles(false);
#endif
}

TEST(InspectCrafted, LyingTablesAreAnsweredAtOnce) {
    const std::string folder = FreshFolder("inspect-crafted");
    for (const CraftedFile& file : CraftedFilesHere()) {
        SCOPED_TRACE(file.name);
        const std::string path = folder + "/" + file.name;
        WriteFile(path, file.bytes);
        // The file loads, or (imports of a library that is not there) does
        // not: either way a report, never "stopped" for want of memory.
        const bool loads = file.name.rfind("import_", 0) != 0;
        const int refused = loads ? 3 : 1;  // no entry of the library's is exported
        EXPECT_EQ(RunLimited({"module", path}), refused);
        EXPECT_EQ(RunLimited({"check", path, "--kind", "serial"}), loads ? 3 : 1);
    }
    std::filesystem::remove_all(folder);
}

TEST(InspectCrafted, ElfExportsAreDefinedGlobalOrWeakNames) {
    CraftedElf elf;
    elf.symbols = {{"_Z12InitCommLinkPsPv", false, 1},  // imported
                   {"_Z10InitPCCardPsPv", true, 2},      // weak, defined here
                   {"_Z10InitTCP_IPPsPv", true, 0},      // local
                   {"InitUSBLink", true, 1}};
    const std::string bytes = BuildElf(elf);
    const inspect::FileLinks links = inspect::ReadFileLinks(bytes);
    const std::vector<std::string_view> expected = {"_Z10InitPCCardPsPv", "InitUSBLink"};
    EXPECT_EQ(links.exports, expected);
    EXPECT_EQ(inspect::CxxNameOf(links.exports, "InitCommLink"), "");
    EXPECT_EQ(inspect::CxxNameOf(links.exports, "InitPCCard"), "_Z10InitPCCardPsPv");
}

TEST(InspectCrafted, NamesThatRunPastTheirTableAreNone) {
    // A name without its NUL inside the string table is not read on into
    // the section headers behind it.
    CraftedElf elf;
    elf.symbols = {{"InitCommLink", true, 1}};
    std::string bytes = BuildElf(elf);
    const size_t name = bytes.find("InitCommLink");
    ASSERT_NE(name, std::string::npos);
    bytes[name + 12] = 'X';
    EXPECT_TRUE(inspect::ReadFileLinks(bytes).exports.empty());
}

}  // namespace
}  // namespace zem::test
