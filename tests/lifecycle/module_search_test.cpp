// SPDX-License-Identifier: Apache-2.0
// Where a module name without a folder is found on Windows: never in the
// current folder, which any document's folder can be, and otherwise where
// the loader looks, then in the library's own folder. Through a copy of
// the library in a folder of its own, loaded as an application loads it,
// and through the search the library does itself on kernels without the
// safe search, called directly: Wine has the safe search in every version.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/module_search_win32.hpp"
#include "tests/support/debug_variable.hpp"
#include "zemlink.h"

namespace fs = std::filesystem;

namespace zem::test {
namespace {

enum class Where { Application, Library, System, Windows, PathFolder, Current, Nowhere };

fs::path ProgramFile() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    return fs::path(std::string(path, n));
}

std::string SystemFolder() {
    char path[MAX_PATH];
    return std::string(path, GetSystemDirectoryA(path, sizeof(path)));
}

std::string WindowsFolder() {
    char path[MAX_PATH];
    return std::string(path, GetWindowsDirectoryA(path, sizeof(path)));
}

// Names in the folders the programs of a build share (theirs, and the
// prefix's) are each program's own, so that they can run at the same time.
std::string Shared(const char* stem) { return stem + std::to_string(GetCurrentProcessId()) + ".dll"; }

// One file, a copy of the stand-in, in each of its places.
struct Planted {
    std::string name;
    std::vector<Where> places;
};

// A bare name as the serial module's setting: the folder it is loaded
// from, or Nowhere; and a part the debug log must have.
struct Case {
    std::string name;
    Where expected;
    std::string logPart;
};

class ModuleSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = ProgramFile().parent_path() / (ProgramFile().stem().string() + "-search");
        fs::remove_all(root_);
        for (Where w : {Where::Library, Where::PathFolder, Where::Current}) fs::create_directories(Folder(w));
        const fs::path bin = ProgramFile().parent_path();
        fs::copy_file(bin / "zemlink.dll", Folder(Where::Library) / "zemlink.dll");
        for (const Planted& file : Files())
            for (Where w : file.places) {
                fs::copy_file(bin / "zemlink_standin.dll", Folder(w) / file.name, fs::copy_options::overwrite_existing);
                shared_.push_back(Folder(w) / file.name);
            }
        // A relative PATH entry is the current folder again.
        char path[32768];
        const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof(path));
        oldPath_.assign(path, n);
        const std::string newPath = ".;" + Folder(Where::PathFolder).string() + ";" + oldPath_;
        SetEnvironmentVariableA("PATH", newPath.c_str());

        log_ = root_ / "debug.log";
        SetDebugVariable(log_.string().c_str());
        library_ = LoadLibraryA((Folder(Where::Library) / "zemlink.dll").string().c_str());
        setSerial_ = Export<decltype(&SetSerialDLL)>("SetSerialDLL");
        open_ = Export<decltype(&InitCommLink)>("InitCommLink");
        close_ = Export<decltype(&RestoreCommLink)>("RestoreCommLink");
    }
    template <typename Function>
    static Function Export(const char* name) {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    }
    static void TearDownTestSuite() {
        SetDebugVariable(nullptr);
        SetEnvironmentVariableA("PATH", oldPath_.c_str());
        if (library_ != nullptr) FreeLibrary(library_);
        for (const fs::path& file : shared_) DeleteFileA(file.string().c_str());
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void SetUp() override {
        ASSERT_NE(library_, nullptr) << "the library's copy did not load";
        ASSERT_NE(setSerial_, nullptr);
        SetCurrentDirectoryA(Folder(Where::Current).string().c_str());
    }
    void TearDown() override { SetCurrentDirectoryA(ProgramFile().parent_path().string().c_str()); }

    static fs::path Folder(Where w) {
        switch (w) {
            case Where::Application: return ProgramFile().parent_path();
            case Where::Library: return root_ / "lib";
            case Where::System: return SystemFolder();
            case Where::Windows: return WindowsFolder();
            case Where::PathFolder: return root_ / "path";
            case Where::Current: return root_ / "current";
            case Where::Nowhere: break;
        }
        return {};
    }
    static std::vector<Planted> Files() {
        using enum Where;
        return {
            {"QZLNKS32.DLL", {Current}},
            {"zs_planted.dll", {Current}},
            {Shared("zs_app"), {Application}},
            {"zs_lib.dll", {Library}},
            {Shared("zs_sys"), {System}},
            {Shared("zs_win"), {Windows}},
            {"zs_path.dll", {PathFolder}},
            {Shared("zs_app_and_path"), {Application, PathFolder}},
            {"zs_path_and_lib.dll", {PathFolder, Library}},
        };
    }
    static std::vector<Case> BareNames() {
        using enum Where;
        const std::string planted = "the current folder holds \"zs_planted.dll\"";
        return {
            {"zs_planted.dll", Nowhere, planted + ", but any document's folder can be current"},
            {"zs_planted", Nowhere, "write \".\\zs_planted\" to load it from the current folder on purpose"},
            {Shared("zs_app"), Application, ""},
            {"zs_lib.dll", Library, "module \"zs_lib.dll\" found in the library's folder, "},
            {Shared("zs_sys"), System, ""},
            {Shared("zs_win"), Windows, "found in the Windows folder"},
            {"zs_path.dll", PathFolder, "module \"zs_path.dll\" found in a PATH folder, "},
            {Shared("zs_app_and_path"), Application, ""},
            {"zs_path_and_lib.dll", PathFolder, "module \"zs_path_and_lib.dll\" found in a PATH folder"},
            {"zs_missing.dll", Nowhere, "looked for in the application's folder, the system folders, PATH and the "
                                        "library's folder"},
        };
    }

    static std::string ReadLog() {
        std::ifstream in(log_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static fs::path FolderOf(HMODULE module) {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(module, path, sizeof(path));
        return fs::path(std::string(path, n)).parent_path();
    }
    static std::string WhereWord(Where w) {
        constexpr const char* kWords[] = {"application", "library", "system", "Windows", "PATH", "current", "nowhere"};
        return kWords[static_cast<int>(w)];
    }

    // Opens a serial link on the library's copy with the module's name as
    // set: the folder it came from, or Nowhere when the open gives 41.
    void ExpectSerialOpen(const std::string& name, Where expected, const std::string& logPart) {
        SCOPED_TRACE(name);
        LinkHandle link = 0;
        LinkParams params{};
        const int32_t result = open_(&link, &params);
        if (expected == Where::Nowhere) {
            EXPECT_EQ(result, ERR_MODULE);
        } else {
            ASSERT_EQ(result, 0) << "not loaded; the log:\n" << ReadLog();
            const std::string base = fs::path(name).filename().string();
            HMODULE module = GetModuleHandleA(base.c_str());
            EXPECT_TRUE(fs::equivalent(FolderOf(module), Folder(expected)))
                << "loaded from " << FolderOf(module) << ", expected the " << WhereWord(expected) << " folder";
            EXPECT_EQ(close_(link), 0);
            EXPECT_EQ(GetModuleHandleA(base.c_str()), nullptr) << "left loaded";
        }
        if (!logPart.empty()) {
            EXPECT_NE(ReadLog().find(logPart), std::string::npos) << "no \"" << logPart << "\" in:\n" << ReadLog();
        }
    }

    static inline fs::path root_, log_;
    static inline std::string oldPath_;
    static inline std::vector<fs::path> shared_;
    static inline HMODULE library_ = nullptr;
    static inline decltype(&SetSerialDLL) setSerial_ = nullptr;
    static inline decltype(&InitCommLink) open_ = nullptr;
    static inline decltype(&RestoreCommLink) close_ = nullptr;
};

// First, while the library's copy has its built-in names: the program
// that never names a module.
TEST_F(ModuleSearch, TheDefaultNameIsNotTakenFromTheCurrentFolder) {
    ExpectSerialOpen("QZLNKS32.DLL", Where::Nowhere, "write \".\\QZLNKS32.DLL\" to load it from the current folder");
    EXPECT_EQ(GetModuleHandleA("QZLNKS32.DLL"), nullptr);
}

TEST_F(ModuleSearch, ABareNameIsFoundWhereTheLoaderLooksAndInTheLibrarysFolder) {
    for (const Case& c : BareNames()) {
        ASSERT_EQ(setSerial_(c.name.c_str()), 0);
        ExpectSerialOpen(c.name, c.expected, c.logPart);
    }
}

TEST_F(ModuleSearch, ANameWithAFolderIsTakenAsThatPath) {
    ASSERT_EQ(setSerial_(".\\zs_planted.dll"), 0);
    ExpectSerialOpen(".\\zs_planted.dll", Where::Current, "");
}

TEST_F(ModuleSearch, TheCurrentFolderCountsWhenItIsTheApplicationsFolder) {
    SetCurrentDirectoryA(Folder(Where::Application).string().c_str());
    ASSERT_EQ(setSerial_(Shared("zs_app").c_str()), 0);
    ExpectSerialOpen(Shared("zs_app"), Where::Application, "");
}

// The search of kernels without the safe search, with the library's copy
// as the library.
TEST_F(ModuleSearch, TheOwnSearchFindsWhatTheSafeSearchFinds) {
    for (const Case& c : BareNames()) {
        SCOPED_TRACE(c.name);
        HMODULE module = static_cast<HMODULE>(LoadBareNameByOwnSearch(c.name.c_str(), library_));
        if (c.expected == Where::Nowhere) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "the loader's error for the name";
            continue;
        }
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(fs::equivalent(FolderOf(module), Folder(c.expected)))
            << "found in " << FolderOf(module) << ", expected the " << WhereWord(c.expected) << " folder";
        FreeLibrary(module);
    }
    EXPECT_EQ(LoadBareNameByOwnSearch("QZLNKS32.DLL", library_), nullptr);
}

TEST_F(ModuleSearch, TheOwnSearchHandsBackAModuleAlreadyLoaded) {
    HMODULE held = LoadLibraryA(".\\zs_planted.dll");
    ASSERT_NE(held, nullptr);
    HMODULE again = static_cast<HMODULE>(LoadBareNameByOwnSearch("zs_planted.dll", library_));
    EXPECT_EQ(again, held);
    if (again != nullptr) FreeLibrary(again);
    FreeLibrary(held);
    EXPECT_EQ(GetModuleHandleA("zs_planted.dll"), nullptr) << "counted once more, so freed once more";
}

#if defined(ZEM_EXPECT_WINXP)
// The version setting of this program's name reached it.
TEST(ModuleSearchVersion, TheProgramSeesWindowsXp) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
}
#endif

}  // namespace
}  // namespace zem::test
