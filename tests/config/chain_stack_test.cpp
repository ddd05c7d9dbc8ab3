// SPDX-License-Identifier: Apache-2.0
// The longest chain of InitCommLink redirects (devices 100 to 255, each
// naming the next) on the real profile reader and loader, on a thread of
// small stack: the chain's stack use does not grow with its length.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/link_handle.hpp"
#include "core/os/sanitizer_build.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

constexpr size_t kSmallStack = 64 * 1024;
constexpr uint8_t kPaint = 0xA5;

struct Chain {
    int32_t result = -1;
    LinkHandle link = 0;
};

void* OpenChain(void* arg) {
    auto* chain = static_cast<Chain*>(arg);
    LinkParams block{};
    block.Serial.ComPort = 100;
    chain->result = InitCommLink(&chain->link, &block);
    return nullptr;
}

// Runs the chain on a thread whose stack is size bytes of memory painted
// beforehand; returns how many bytes of it the thread wrote.
size_t RunOnPaintedStack(Chain& chain, size_t size) {
    std::vector<uint8_t> stack(size, kPaint);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    EXPECT_EQ(pthread_attr_setstack(&attr, stack.data(), size), 0);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, OpenChain, &chain), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    size_t untouched = 0;
    while (untouched < size && stack[untouched] == kPaint) ++untouched;
    return size - untouched;
}

class LongChain : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("chain_stack", 0755);
        std::string text;
        for (int device = 100; device < 255; ++device)
            text += "[ZEMInformation" + std::to_string(device) + "]\nZEMParams=COM" + std::to_string(device + 1) + "\n";
        text += "[ZEMInformation255]\nZEMParams=USB\n";
        FILE* f = fopen(kConfig, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        ASSERT_EQ(SetINIFile(kConfig), 0);
        ASSERT_EQ(SetUsb2KDLL(usb.c_str()), 0);
    }
    void TearDown() override {
        remove(kConfig);
        rmdir("chain_stack");
        SetINIFile("QZM121032.ini");
    }

    void Opened(const Chain& chain) {
        EXPECT_EQ(chain.result, 0);
        EXPECT_EQ(KindOf(chain.link), KIND_USB) << "the chain did not reach its last device";
        EXPECT_EQ(RestoreZEM(chain.link), 0);
        EXPECT_FALSE(IsModuleLoaded(usb));
    }

    static constexpr const char* kConfig = "chain_stack/zem.ini";
    const std::string usb = ModulePath("recorder_usb");
};

TEST_F(LongChain, RunsOnAThreadOf64KilobytesOfStack) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    Chain chain;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, OpenChain, &chain), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    Opened(chain);
}

TEST_F(LongChain, UsesWellBelow64KilobytesOfStack) {
    Chain chain;
    const size_t used = RunOnPaintedStack(chain, 1024 * 1024);
    Opened(chain);
    std::printf("stack used by a 156-device chain: %zu bytes\n", used);
    // The sanitizers' own frames and red zones come on top.
    if (!ZEM_SANITIZER_BUILD) {
        EXPECT_LT(used, kSmallStack * 3 / 4);
    }
}

}  // namespace
}  // namespace zem::test
