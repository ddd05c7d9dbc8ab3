// SPDX-License-Identifier: Apache-2.0
// A set-user-ID program ignores every ZEMLINK_ variable, the debug switch
// included, and says so once on standard error: a copy of a program that
// names its own module and configuration, owned by root with the set-user-ID
// bit, run by an unprivileged user. The same copy without the bit, run by
// the same user, shows the variables at work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/expected_overrides.hpp"
#include "tests/support/module_files.hpp"

namespace fs = std::filesystem;

namespace zem::test {
namespace {

constexpr uid_t kNobody = 65534;

struct ProbeRun {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// program run as the unprivileged user in folder.
ProbeRun RunAsNobody(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder) {
    std::vector<std::string> words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program.string()};
    words.insert(words.end(), args.begin(), args.end());
    const fs::path out = folder / "probe.out", err = folder / "probe.err";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProbeRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

class PrivilegedProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "making a set-user-ID root program needs root";
        folder_ = fs::absolute(kWork) / "privileged";
        fs::create_directories(folder_);
        // The unprivileged user writes its output and, when the variables
        // count, the debug file here.
        fs::permissions(folder_, fs::perms::all);
        std::ofstream(folder_ / "site.ini") << "[ZEMInformation2]\nZEMParams=COM2 B57600\n";
        std::ofstream(folder_ / "other.ini") << "[ZEMInformation5]\nZEMParams=COM2 B57600\n";
        for (const char* copy : {"setuid_probe", "plain_probe"}) {
            const fs::path file = folder_ / copy;
            fs::copy_file(fs::path(kHere) / "override_probe", file, fs::copy_options::overwrite_existing);
            ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
        }
        ASSERT_EQ(chmod((folder_ / "setuid_probe").c_str(), 04755), 0);
        ASSERT_EQ(chmod((folder_ / "plain_probe").c_str(), 0755), 0);

        SetVariable("ZEMLINK_DEBUG", (folder_ / "debug.log").c_str());
        SetVariable(kTraceVariable, (folder_ / "trace.log").c_str());
        SetVariable(kConfigOverride.variable, "other.ini");
        for (const OverrideVariable& o : kModuleOverrides) SetVariable(o.variable, "./no_such_module.so");
    }
    void TearDown() override {
        SetVariable("ZEMLINK_DEBUG", nullptr);
        SetVariable(kTraceVariable, nullptr);
        SetVariable(kConfigOverride.variable, nullptr);
        for (const OverrideVariable& o : kModuleOverrides) SetVariable(o.variable, nullptr);
    }
    ProbeRun Probe(const char* copy) {
        fs::remove(folder_ / "debug.log");
        fs::remove(folder_ / "trace.log");
        // From the program's folder, one below the test's: a relative name
        // stays short whatever the checkout's path.
        return RunAsNobody(folder_ / copy, {"../" + kHere + "zemlink_standin.so", "site.ini", "2"}, folder_);
    }

    fs::path folder_;
};

TEST_F(PrivilegedProcess, IgnoresEveryVariableAndSaysSoOnce) {
    const ProbeRun plain = Probe("plain_probe");
    if (plain.exitCode == 126 || plain.exitCode == 127)
        GTEST_SKIP() << "the unprivileged user cannot run the program here: " << plain.err;
    // Unprivileged, the variables name the module and the configuration.
    EXPECT_EQ(plain.out, "InitCommLink 41\nInitZEM 40\n") << plain.err;
    EXPECT_NE(ReadFile(folder_ / "debug.log").find(kModuleOverrides[0].variable), std::string::npos);
    EXPECT_EQ(plain.err, "");

    struct stat info {};
    ASSERT_EQ(stat((folder_ / "setuid_probe").c_str(), &info), 0);
    ASSERT_TRUE(info.st_mode & S_ISUID);
    const ProbeRun privileged = Probe("setuid_probe");
    ASSERT_EQ(privileged.exitCode, 0) << privileged.err;
    // The settings of the program count: the stand-in loads and the
    // device is read from its configuration file, untraced.
    EXPECT_EQ(privileged.out, "InitCommLink 0\nInitZEM 0\n") << privileged.err;
    EXPECT_FALSE(fs::exists(folder_ / "debug.log"));
    EXPECT_FALSE(fs::exists(folder_ / "trace.log"));
    // One line, whichever variable was read first.
    EXPECT_NE(privileged.err.find("ignored"), std::string::npos) << privileged.err;
    EXPECT_EQ(std::count(privileged.err.begin(), privileged.err.end(), '\n'), 1) << privileged.err;
}

}  // namespace
}  // namespace zem::test
