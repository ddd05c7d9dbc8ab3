// SPDX-License-Identifier: Apache-2.0
// A bare module name the loader does not find is looked for in the module
// folder beside the library, "zemlink", wherever the library was loaded
// from: a copy of the library in a fresh folder, loaded as an application
// loads it, with no LD_LIBRARY_PATH, and modules in its zemlink/ folder.
// The program loads it through a link in another folder, as a link in
// /usr/local/lib to a tree in /opt would be: the folder is the file's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace fs = std::filesystem;

namespace zem::test {
namespace {

// A name as the serial module's setting: the open's result, the file it
// loaded (empty: none), a part the debug log must have.
struct Case {
    const char* name;
    int32_t result;
    const char* loaded;
    std::string logPart;
};

class ModuleFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::absolute("module-folder-test");
        fs::remove_all(root_);
        fs::create_directories(Folder());
        fs::create_directories(root_ / "linked");
        root_ = fs::canonical(root_);
        fs::copy_file(kHere + ZEM_LIBRARY_FILE, root_ / "libzemlink.so.0");
        fs::create_symlink(root_ / "libzemlink.so.0", root_ / "linked" / "libzemlink.so.0");
        // libm.so.6 is on the loader's own search path as well.
        for (const char* name : {"zs_folder.so", "QZLNKI32.DLL", "libm.so.6"})
            fs::copy_file(kHere + ZEM_STANDIN_FILE, Folder() / name);
        log_ = root_ / "debug.log";
        setenv("ZEMLINK_DEBUG", log_.c_str(), 1);
        library_ = dlopen((root_ / "linked" / "libzemlink.so.0").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    static void TearDownTestSuite() {
        unsetenv("ZEMLINK_DEBUG");
        if (library_ != nullptr) dlclose(library_);
        fs::remove_all(root_);
    }
    void SetUp() override { ASSERT_NE(library_, nullptr) << dlerror(); }

    static fs::path Folder() { return root_ / "zemlink"; }
    template <typename Function>
    static Function Export(const char* name) {
        return reinterpret_cast<Function>(dlsym(library_, name));
    }
    static std::string ReadLog() {
        std::ifstream in(log_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool Loaded(const fs::path& file) {
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module != nullptr) dlclose(module);
        return module != nullptr;
    }
    static void ExpectLog(const std::string& part) {
        EXPECT_NE(ReadLog().find(part), std::string::npos) << "no \"" << part << "\" in:\n" << ReadLog();
    }

    static inline fs::path root_, log_;
    static inline void* library_ = nullptr;
};

// First, while the library's copy has its built-in names.
TEST_F(ModuleFolder, ADefaultNameIsFoundInTheModuleFolder) {
    auto open = Export<decltype(&InitPCCard)>("InitPCCard");
    auto close = Export<decltype(&RestorePCCard)>("RestorePCCard");
    LinkHandle link = 0;
    LinkParams params{};
    ASSERT_EQ(open(&link, &params), 0) << ReadLog();
    EXPECT_TRUE(Loaded(Folder() / "QZLNKI32.DLL"));
    EXPECT_EQ(close(link), 0);
    EXPECT_FALSE(Loaded(Folder() / "QZLNKI32.DLL"));
}

TEST_F(ModuleFolder, TheFolderComesAfterTheLoadersSearchAndOnlyForBareNames) {
    auto set = Export<decltype(&SetSerialDLL)>("SetSerialDLL");
    auto open = Export<decltype(&InitCommLink)>("InitCommLink");
    auto close = Export<decltype(&RestoreCommLink)>("RestoreCommLink");
    const std::string folder = Folder().string();
    const Case cases[] = {
        {"zs_folder.so", 0, "zs_folder.so",
         "module \"zs_folder.so\" is not on the loader's search path: found in the library's module folder " + folder},
        // The system's libm, found by the loader first and refused.
        {"libm.so.6", ERR_MODULE, "", "refused module \"libm.so.6\""},
        {"./zs_folder.so", ERR_MODULE, "", ""},
        {"zs_missing.so", ERR_MODULE, "", "not in the library's module folder " + folder + " either"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set(c.name), 0);
        LinkHandle link = 0;
        LinkParams params{};
        const int32_t result = open(&link, &params);
        EXPECT_EQ(result, c.result) << ReadLog();
        if (c.loaded[0] != '\0') {
            EXPECT_TRUE(Loaded(Folder() / c.loaded));
        }
        if (result == 0) {
            EXPECT_EQ(close(link), 0);
            EXPECT_FALSE(Loaded(Folder() / c.loaded));
        }
        if (!c.logPart.empty()) ExpectLog(c.logPart);
    }
    EXPECT_FALSE(Loaded(Folder() / "libm.so.6"));
}

}  // namespace
}  // namespace zem::test
