// SPDX-License-Identifier: Apache-2.0
// What a forward costs. For the first forwarder of each argument shape in
// the entry list, the same do-nothing entry of the null module is called
// three ways, in batches taken in turn, round after round:
//   direct   through its address, as a program that loaded the module
//            itself would call it;
//   floor    by name, through the floor library's export that only jumps
//            through one cell to it: the least an exported call can cost;
//   forward  by name, through the library.
// Prints each way's median time per call and forward/direct and
// forward/floor. Usage: zemlink_forward_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/entry_ids.hpp"
#include "forward/forwarded_entries.hpp"
#include "tests/forward/forward_floor.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.h"

namespace {

using Clock = std::chrono::steady_clock;
using EntryAddress = void (*)();

constexpr int kCallsPerBatch = 1 << 16;

// The words after the handle or instance, cut to each parameter's width.
constexpr Word32 kWords[3] = {static_cast<Word32>(0xA1B2C3D4E5F60718ull), static_cast<Word32>(0x0000BEEF),
                              static_cast<Word32>(0x00000042)};

struct Times {
    double direct, floor, forward;
};

// The time of one call, from a batch of calls; any call the module did not
// answer with 0 (a refusal of the library, say) ends the program, since
// then something else was measured.
template <typename Call>
double NsPerCall(Call call) {
    int32_t answers = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCallsPerBatch; ++i) answers |= call();
    const std::chrono::duration<double, std::nano> time = Clock::now() - start;
    if (answers != 0) {
        std::fprintf(stderr, "a call answered %d, not 0\n", static_cast<int>(answers));
        std::exit(1);
    }
    return time.count() / kCallsPerBatch;
}

// One batch of each way for the forwarder of one entry; P are the
// entry's parameters after the instance.
template <typename Entry>
struct Ways;
template <typename... P>
struct Ways<int32_t(ZEM_CALL*)(uint16_t, P...)> {
    using Entry = int32_t(ZEM_CALL*)(uint16_t, P...);

    template <int32_t(ZEM_CALL* forward)(LinkHandle, P...), Entry floorFn>
    static Times Time(LinkHandle link, EntryAddress address) {
        return Apply<forward, floorFn>(link, reinterpret_cast<Entry>(address), std::index_sequence_for<P...>{});
    }

    template <int32_t(ZEM_CALL* forward)(LinkHandle, P...), Entry floorFn, size_t... I>
    static Times Apply(LinkHandle link, Entry entry, std::index_sequence<I...>) {
        const uint16_t instance = static_cast<uint16_t>(link) & INSTANCE_MASK;
        const std::tuple<P...> args{static_cast<P>(kWords[I])...};
        Times times{};
        times.direct = NsPerCall([=] { return entry(instance, std::get<I>(args)...); });
        times.floor = NsPerCall([=] { return floorFn(instance, std::get<I>(args)...); });
        times.forward = NsPerCall([=] { return forward(link, std::get<I>(args)...); });
        return times;
    }
};

struct Forwarder {
    zem::EntryId id;
    const char* name;
    const char* shape;
    Times (*time)(LinkHandle link, EntryAddress entry);
};

#define FORWARDER(name, shape) \
    {zem::EntryId::name, #name, #shape, &Ways<ZemEntry_##name>::Time<&::name, &::Floor_##name>},
#define FORWARDER_ROW(name, group, shape) ZEM_IF_FORWARDED(group, FORWARDER(name, shape))
const Forwarder kForwarders[] = {ZEM_ENTRIES(FORWARDER_ROW)};
#undef FORWARDER_ROW

// The first forwarder of each shape, in the order of the entry list.
std::vector<const Forwarder*> OnePerShape() {
    std::vector<const Forwarder*> chosen;
    for (const Forwarder& forwarder : kForwarders) {
        const auto sameShape = [&](const Forwarder* c) { return std::strcmp(c->shape, forwarder.shape) == 0; };
        if (std::none_of(chosen.begin(), chosen.end(), sameShape)) chosen.push_back(&forwarder);
    }
    return chosen;
}

// Runs measure with the stack a different depth lower in each round. The
// processor takes a load from the tables for one that depends on a store
// to the caller's stack when their addresses agree in the low bits, so
// where the stack lies weighs on a forward; in a program it lies anywhere.
template <typename Measure>
Times AtStackDepth(int round, Measure measure) {
    constexpr int kStep = 4096 / 16 + 4;  // sixteen depths across a page, not all on one cache-line offset
    volatile char* gap = static_cast<volatile char*>(__builtin_alloca(16 + (round % 16) * kStep));
    gap[0] = 0;
    return measure();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}


}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 101;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [rounds]\n", argv[0]);
        return 2;
    }
    // A TCP/IP link: the one kind that every forwarder serves.
    const std::string file = zem::test::ModulePath("zemlink_null");
    LinkHandle link = 0;
    LinkParams params{};
    if (SetTcp_IpDLL(file.c_str()) != 0 || InitTCP_IP(&link, &params) != 0) {
        std::fprintf(stderr, "cannot open a TCP/IP link on %s\n", file.c_str());
        return 1;
    }
    {
        // The null module as the library loaded it.
        const zem::test::HeldLibrary module(file, zem::test::HeldLibrary::IfLoaded);
        const std::vector<const Forwarder*> chosen = OnePerShape();
        std::vector<EntryAddress> entries;
        for (const Forwarder* forwarder : chosen) {
            entries.push_back(reinterpret_cast<EntryAddress>(module.Find(forwarder->name)));
            if (entries.back() == nullptr) {
                std::fprintf(stderr, "%s lacks %s\n", file.c_str(), forwarder->name);
                return 1;
            }
            SetFloorEntry(zem::EntryIndex(forwarder->id), entries.back());
        }

        std::vector<std::vector<Times>> samples(chosen.size());
        for (int round = 0; round <= rounds; ++round) {
            for (size_t i = 0; i < chosen.size(); ++i) {
                const Times times = AtStackDepth(round, [&] { return chosen[i]->time(link, entries[i]); });
                if (round > 0) samples[i].push_back(times);  // round 0 warms up
            }
        }

        // The ratios are taken round by round, of batches run one after
        // the other, so that a slower stretch of the machine touches both.
        std::printf("medians of %d rounds of %d calls; times in ns per call\n", rounds, kCallsPerBatch);
        std::printf("%-12s %-29s %7s %7s %7s %15s %14s\n", "shape", "forwarder", "direct", "floor", "forward",
                    "forward/direct", "forward/floor");
        for (size_t i = 0; i < chosen.size(); ++i) {
            std::vector<double> direct, floor, forward, overDirect, overFloor;
            for (const Times& t : samples[i]) {
                direct.push_back(t.direct);
                floor.push_back(t.floor);
                forward.push_back(t.forward);
                overDirect.push_back(t.forward / t.direct);
                overFloor.push_back(t.forward / t.floor);
            }
            std::printf("%-12s %-29s %7.2f %7.2f %7.2f %15.2f %14.2f\n", chosen[i]->shape, chosen[i]->name,
                        Median(direct), Median(floor), Median(forward), Median(overDirect), Median(overFloor));
        }
    }
    return RestoreTCP_IP(link) == 0 ? 0 : 1;
}
