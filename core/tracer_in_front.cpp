// SPDX-License-Identifier: Apache-2.0
#include "core/tracer_in_front.hpp"

#include <cstring>

#include "core/debug_log.hpp"
#include "core/entry_table.hpp"
#include "core/environment_overrides.hpp"
#include "core/os/text_buffer.hpp"
#include "zemlink_tracer_front.h"

namespace zem {

namespace {

// The tracing module's file, as the build names it.
constexpr const char kTracerFile[] = ZEM_TRACER_FILE;
constexpr uint32_t kPathSize = 1024;

// The real module behind the tracer of each slot; written only by the
// thread that loads or unloads the slot's module.
constinit ModuleHandle g_behind[kSlotCount] = {};

// Why the module goes without the tracer.
ModuleHandle WithoutTracer(ModuleSlot slot, ModuleHandle module, const char* why) {
    if (DebugLogOn()) {
        FixedText<3 * kPathSize> line;
        line.Add("trace (%s): %s; the module goes on without it", SlotText(slot), why);
        WriteDebugLine(line.Text());
    }
    return module;
}

}  // namespace

ModuleHandle PutTracerInFront(ModuleSlot slot, ModuleHandle module) {
    const char* log = TraceAllLog();
    if (log == nullptr) return module;
    Platform& platform = CurrentPlatform();
    FixedText<2 * kPathSize> why;
    char tracerPath[kPathSize];
    if (!ModuleFolderFile(kTracerFile, tracerPath, sizeof(tracerPath))) {
        why.Add("the library's module folder, which holds the tracer %s, is not known", kTracerFile);
        return WithoutTracer(slot, module, why.Text());
    }
    char realPath[kPathSize];
    platform.ModulePath(module, realPath, sizeof(realPath));
    if (realPath[0] == '\0') return WithoutTracer(slot, module, "the path of the module loaded is not known");

    // A module that is a tracer already traces by its own settings, and a
    // tracer refuses another tracer behind it.
    if (platform.FindEntry(module, ZEM_TRACER_FRONT) != nullptr)
        return WithoutTracer(slot, module, "the module loaded is a tracer itself");
    const ModuleHandle tracer = platform.OpenModule(tracerPath);
    if (tracer == nullptr) {
        char reason[kPathSize];
        platform.DescribeLoadFailure(tracerPath, reason, sizeof(reason));
        why.Add("cannot load the tracer %s: %s", tracerPath, reason);
        return WithoutTracer(slot, module, why.Text());
    }
    const auto front = reinterpret_cast<ZemTracerFrontFn>(platform.FindEntry(tracer, ZEM_TRACER_FRONT));
    EntryAddress cells[kEntryCount] = {};
    if (front == nullptr || front(KindOfSlot(slot).word, realPath, log, cells) != 0) {
        platform.CloseModule(tracer);
        why.Add("%s %s", tracerPath, front == nullptr ? "does not export " ZEM_TRACER_FRONT : "refused the kind");
        return WithoutTracer(slot, module, why.Text());
    }
    // What the real module lacks stays missing: the library answers for it
    // as it would without the tracer.
    for (int i = 0; i < kEntryCount; ++i)
        if (ReadCell(slot, static_cast<EntryId>(i)) == nullptr) cells[i] = nullptr;
    StoreEntryRow(slot, cells);
    g_behind[SlotIndex(slot)] = module;
    if (DebugLogOn()) {
        FixedText<4 * kPathSize> line;
        line.Add("trace (%s): the tracer %s is in front of %s, logging to %s", SlotText(slot), tracerPath, realPath,
                 log);
        WriteDebugLine(line.Text());
    }
    return tracer;
}

void CloseSlotModule(ModuleSlot slot, ModuleHandle module) {
    Platform& platform = CurrentPlatform();
    platform.CloseModule(module);
    ModuleHandle& behind = g_behind[SlotIndex(slot)];
    if (behind == nullptr) return;
    if (DebugLogOn()) {
        char path[kPathSize];
        platform.ModulePath(behind, path, sizeof(path));
        FixedText<2 * kPathSize> line;
        line.Add("trace (%s): let go of the module behind the tracer, %s", SlotText(slot), path);
        WriteDebugLine(line.Text());
    }
    platform.CloseModule(behind);
    behind = nullptr;
}

}  // namespace zem
