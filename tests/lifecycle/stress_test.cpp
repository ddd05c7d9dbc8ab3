// SPDX-License-Identifier: Apache-2.0
// Many thousands of opens and closes of several kinds in varying order,
// failed ones included, on real modules, each step checked against a model
// of the lifecycle and against what the loader itself has loaded. Ends with
// every module unloaded (the sanitizer build shows nothing leaked).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "core/link_handle.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace zem::test {
namespace {

constexpr int32_t kForcedOpenFailure = 55;
constexpr int32_t kForcedCloseFailure = 66;

struct Kind {
    const char* name;
    int32_t(ZEM_CALL* open)(LinkHandle*, void*);
    int32_t(ZEM_CALL* close)(LinkHandle);
    int32_t(ZEM_CALL* setFile)(const char*);
    uint16_t kindBits;
    EntryId openEntry;
    EntryId closeEntry;
    std::string file;

    // The model: what the library should now hold for this kind.
    std::vector<LinkHandle> links{};
    bool loaded = false;
    int count = 0;
};

class Stress : public ::testing::Test {
protected:
    Stress()
        : kinds{
              {"serial", InitCommLink, RestoreCommLink, SetSerialDLL, KIND_SERIAL, EntryId::InitCommLink,
               EntryId::RestoreCommLink, ModulePath("standin_serial")},
              {"pccard", InitPCCard, RestorePCCard, SetIsaDLL, KIND_PCCARD, EntryId::InitPCCard,
               EntryId::RestorePCCard, ModulePath("standin_pccard")},
              {"tcpip", InitTCP_IP, RestoreTCP_IP, SetTcp_IpDLL, KIND_TCPIP, EntryId::InitTCP_IP,
               EntryId::RestoreTCP_IP, ModulePath("standin_tcpip")},
              {"tcpip-listen", InitTCP_IPListen, RestoreTCP_IP, SetTcp_IpDLL, KIND_TCPIP, EntryId::InitTCP_IPListen,
               EntryId::RestoreTCP_IP, ModulePath("standin_tcpip")},
              {"usb", InitUSBLink, RestoreUSBLink, SetUsb2KDLL, KIND_USB, EntryId::InitUSBLink,
               EntryId::RestoreUSBLink, ModulePath("standin_usb2k")},
          } {}

    // The two TCP/IP opens share one slot: one model serves both.
    Kind& ModelOf(Kind& kind) { return kind.kindBits == KIND_TCPIP ? kinds[2] : kind; }

    void Open(Kind& kind, bool failInModule, bool missingFile) {
        Kind& model = ModelOf(kind);
        const bool loads = !model.loaded && model.count == 0;
        int32_t expected = 0;
        if (missingFile && loads) {
            ASSERT_EQ(kind.setFile("no_such_module_file"), 0);
            expected = ERR_MODULE;
        } else if (failInModule && model.loaded) {
            Standin(model.file).ForceResult(kind.openEntry, kForcedOpenFailure);
            expected = kForcedOpenFailure;
        }
        LinkHandle link = 0;
        LinkParams params{};
        ASSERT_EQ(kind.open(&link, &params), expected) << kind.name;
        ASSERT_EQ(kind.setFile(model.file.c_str()), 0);
        if (expected == ERR_MODULE) return;
        model.loaded = true;
        if (expected != 0) return;
        ASSERT_EQ(KindOf(link), kind.kindBits);
        model.links.push_back(link);
        ++model.count;
    }

    // Closes `link` of `kind` (which may be stale or of another kind).
    void Close(Kind& kind, LinkHandle link, bool failInModule) {
        Kind& model = ModelOf(kind);
        if (KindOf(link) != kind.kindBits) {
            ASSERT_EQ(kind.close(link), ERR_KIND_MISMATCH);
            return;
        }
        auto held = std::find(model.links.begin(), model.links.end(), link);
        const bool isOpen = held != model.links.end();
        if (isOpen) model.links.erase(held);
        model.count = std::max(0, model.count - 1);

        int32_t expected = ERR_MODULE;
        if (model.loaded) {
            // The stand-in refuses an instance it does not hold.
            expected = isOpen ? 0 : STANDIN_NOT_OPEN;
            if (failInModule) {
                Standin(model.file).ForceResult(kind.closeEntry, kForcedCloseFailure);
                expected = kForcedCloseFailure;
            }
        }
        ASSERT_EQ(kind.close(link), expected) << kind.name << " " << std::hex << link;
        if (expected == 0 && model.count == 0) Unloaded(model);
    }

    // Links still held when the module goes are forgotten with it: a module
    // loaded afresh hands out their instance numbers again.
    static void Unloaded(Kind& model) {
        model.loaded = false;
        model.links.clear();
    }

    void CheckLoader() {
        for (size_t i = 0; i < kinds.size(); ++i) {
            Kind& model = ModelOf(kinds[i]);
            ASSERT_EQ(IsModuleLoaded(model.file), model.loaded) << model.name;
        }
    }

    std::vector<Kind> kinds;
};

TEST_F(Stress, ThousandsOfOpensAndClosesEndWithEveryModuleUnloaded) {
    for (Kind& kind : kinds) ASSERT_EQ(kind.setFile(ModelOf(kind).file.c_str()), 0);
    std::mt19937 random(20261218);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };

    for (int step = 0; step < 10000; ++step) {
        Kind& kind = kinds[random() % kinds.size()];
        Kind& model = ModelOf(kind);
        const int what = static_cast<int>(random() % 10);
        const bool failInModule = chance(10);
        const bool missingFile = chance(5);
        // Opens and closes of open links balance out, so that the links
        // held stay well within the module's instance numbers.
        const bool open = model.links.size() < 8 || (model.links.size() < 64 && what < 4);
        if (open && what < 8) {
            ASSERT_NO_FATAL_FAILURE(Open(kind, failInModule, missingFile));
        } else if (what < 8) {
            const LinkHandle link = model.links[random() % model.links.size()];
            ASSERT_NO_FATAL_FAILURE(Close(kind, link, failInModule));
        } else if (what < 9) {
            const Kind& other = kinds[random() % kinds.size()];
            ASSERT_NO_FATAL_FAILURE(Close(kind, static_cast<LinkHandle>(other.kindBits | 0x01FF), false));
        } else {
            // Closes of links that are not open, or of another kind.
            ASSERT_NO_FATAL_FAILURE(Close(kind, static_cast<LinkHandle>(kind.kindBits | 0x01FE), false));
        }
        ASSERT_NO_FATAL_FAILURE(CheckLoader()) << "step " << step;
    }

    // Close what is left; a module left idle by a failed close goes with a
    // close that its module accepts.
    for (Kind& kind : kinds) {
        Kind& model = ModelOf(kind);
        while (!model.links.empty()) ASSERT_NO_FATAL_FAILURE(Close(kind, model.links.back(), false));
        if (model.loaded) {
            Standin(model.file).ForceResult(kind.closeEntry, 0);
            ASSERT_EQ(kind.close(static_cast<LinkHandle>(kind.kindBits | 1)), 0);
            Unloaded(model);
        }
    }
    ASSERT_NO_FATAL_FAILURE(CheckLoader());
    for (const Kind& kind : kinds) EXPECT_FALSE(IsModuleLoaded(kind.file)) << kind.name;
}

// Opens and closes of one kind on many threads at once, each thread on its
// own links: the slot's lock keeps the loads, counts and unloads apart, and
// forwards between them need none.
struct ThreadedKind {
    const char* name;
    int32_t(ZEM_CALL* open)(LinkHandle*, void*);
    int32_t(ZEM_CALL* otherOpen)(LinkHandle*, void*);  // every other round
    int32_t(ZEM_CALL* close)(LinkHandle);
    int32_t(ZEM_CALL* setFile)(const char*);
    const char* module;
    uint8_t firstByte;  // of the block: 100 or more redirects the serial open
};

const ThreadedKind kThreadedKinds[] = {
    {"serial", InitCommLink, InitCommLink, RestoreCommLink, SetSerialDLL, "standin_serial", 1},
    // Through InitZEM, whose configuration is missing, back to the serial
    // open: the redirect holds no lock while it runs.
    {"serial by redirect", InitCommLink, InitCommLink, RestoreZEM, SetSerialDLL, "standin_serial", 150},
    {"tcpip, both opens", InitTCP_IP, InitTCP_IPListen, RestoreTCP_IP, SetTcp_IpDLL, "standin_tcpip", 1},
    {"usb", InitUSBLink, InitUSBLink, RestoreUSBLink, SetUsb2KDLL, "standin_usb2k", 1},
};

TEST(OpenThreads, EightThreadsOpenForwardAndCloseOneKindAndTheModuleIsGoneAfter) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 1500;
    for (const ThreadedKind& kind : kThreadedKinds) {
        SCOPED_TRACE(kind.name);
        const std::string file = ModulePath(kind.module);
        ASSERT_EQ(kind.setFile(file.c_str()), 0);
        ASSERT_EQ(SetINIFile("no_such_configuration.ini"), 0);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round) {
                    LinkParams params{};
                    params.Bytes[0] = kind.firstByte;
                    LinkHandle link = 0;
                    const auto open = round % 2 == 0 ? kind.open : kind.otherOpen;
                    if (open(&link, &params) != 0) {
                        ++wrong;
                        continue;
                    }
                    // Sometimes two links at once, so that a close is not
                    // always the last of its thread.
                    LinkHandle second = 0;
                    const bool two = (round + t) % 3 == 0 && kind.open(&second, &params) == 0;
                    if (LoadZEMBuffer(link, static_cast<Word32>(t), 1, 2) != 0) ++wrong;
                    if (PauseTimer(link) != 0) ++wrong;
                    if (kind.close(link) != 0) ++wrong;
                    if (two && kind.close(second) != 0) ++wrong;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_FALSE(IsModuleLoaded(file));
    }
    ASSERT_EQ(SetINIFile("QZM121032.ini"), 0);
}

}  // namespace
}  // namespace zem::test
