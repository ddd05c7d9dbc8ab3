// SPDX-License-Identifier: Apache-2.0
// The library and the tracer write to one debug file, also after the
// program changes its current folder: a relative ZEMLINK_DEBUG file is
// fixed at the first line by both. A program of its own, so that the
// library reads the switch here first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/debug_variable.hpp"
#include "tests/support/folders.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TracerDebugFolder, TheLibraryAndTheTracerKeepOneRelativeDebugFileAfterAChangeOfFolder) {
    const std::string tracer = kHere + "tools_tracer_folder" + kSuffix;
    std::ofstream(kHere + "tools_tracer_folder.ini", std::ios::binary)
        << "module = no_such_module" << kSuffix << "\nlog = " << std::filesystem::absolute("tracer_folder.log").string()
        << "\n";
    const std::string file = "tracer_folder_debug.log";
    const std::string folder = "tracer_folder_elsewhere";
    std::remove(file.c_str());
    MakeFolder(folder);
    SetDebugVariable(file.c_str());

    ASSERT_EQ(SetSerialDLL(tracer.c_str()), 0);
    LinkParams params{};
    LinkHandle link = 0;
    // The tracer cannot load its real module: its open answers 41 and it
    // stays loaded, saying why at each open.
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    ASSERT_EQ(ChangeFolder(folder), 0);
    EXPECT_EQ(InitCommLink(&link, &params), ERR_MODULE);
    ASSERT_EQ(ChangeFolder(".."), 0);
    SetDebugVariable(nullptr);

    const std::string log = Read(file);
    EXPECT_EQ(Count(log, "zemlink: InitCommLink (serial): the module's open returned 41 ("), 2u) << log;
    // Each open, the tracer reads its settings again and says why it has
    // no real module (from the other folder its relative settings path
    // leads nowhere: another reason, the same file).
    EXPECT_GE(Count(log, "zemlink: tracer "), 2u) << log;
    EXPECT_EQ(Count(log, "; every call answers 41\n"), 2u) << log;
    const std::string stray = folder + "/" + file;
    EXPECT_FALSE(std::ifstream(stray).good()) << "lines went to " << stray << ":\n" << Read(stray);
    std::remove(stray.c_str());
    RemoveFolder(folder);
    std::remove(file.c_str());
}

}  // namespace
}  // namespace zem::test
