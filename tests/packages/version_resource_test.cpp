// SPDX-License-Identifier: Apache-2.0
// Every Windows binary we ship carries the version the build was made
// with, as Explorer and installers read it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

struct Shipped {
    const char* file;
    const char* description;  // a word the description holds
};
constexpr Shipped kShipped[] = {
    {"zemlink.dll", "data-link adapters"},
    {"zemlink_standin.dll", "stand-in"},
    {"zemlink_tracer.dll", "tracing"},
    {"zemlink-inspect.exe", "inspector"},
};

// Looks up one string under language 0409 (US English) and code page 04B0 (1200, Unicode), so a
// resource filed under another pair is not found. A failed lookup gives "(none)", which the
// comparisons below then report as a mismatch.
std::string Value(const std::vector<char>& info, const char* name) {
    void* text = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), &text, &length) || text == nullptr) return "(none)";
    // VerQueryValueA points into info's own buffer; the returned string is a copy.
    return static_cast<const char*>(text);
}

TEST(VersionResource, EveryShippedBinaryCarriesTheBuildsVersion) {
    const std::string standin = ModulePath("zemlink_standin");
    // The + 1 keeps the separator; with none in the path, npos + 1 wraps to 0 and the folder is
    // empty.
    const std::string folder = standin.substr(0, standin.find_last_of("\\/") + 1);
    for (const Shipped& shipped : kShipped) {
        const std::string path = folder + shipped.file;
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        // An ASSERT ends the whole test, so later binaries go unchecked; the EXPECTs below carry
        // on.
        ASSERT_GT(size, 0u) << path << " has no version resource";
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data())) << path;

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) << path;
        // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 in
        // the LS half, whose low word must be 0.
        EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(ZEMLINK_VERSION_MINOR, ZEMLINK_VERSION_MAJOR)));
        EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, ZEMLINK_VERSION_PATCH)));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

        EXPECT_EQ(Value(info, "ProductName"), "zemlink") << path;
        EXPECT_EQ(Value(info, "FileVersion"), ZEMLINK_VERSION_STRING) << path;
        EXPECT_EQ(Value(info, "ProductVersion"), ZEMLINK_VERSION_STRING) << path;
        EXPECT_EQ(Value(info, "OriginalFilename"), shipped.file) << path;
        // A substring match, which "(none)" fails too.
        EXPECT_NE(Value(info, "FileDescription").find(shipped.description), std::string::npos)
            << path << ": " << Value(info, "FileDescription");
    }
}

}  // namespace
}  // namespace zem::test
