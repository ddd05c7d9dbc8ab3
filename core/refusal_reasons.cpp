// SPDX-License-Identifier: Apache-2.0
#include "core/refusal_reasons.hpp"

#include <cstring>

#include "core/platform.hpp"

namespace zem {

namespace {

// Words the reasons as sentences appended to the caller's buffer, which cuts what does not fit.
// Some are added unconditionally, around the names the caller passes in. The machine comparison
// and the current-folder hint check first and leave the buffer untouched when there is nothing to
// say. The search for a decorated export writes no sentence: it yields a name, from which a caller
// can build the list that another function words.
const char* FormatWord(ModuleFormat format) { return format == ModuleFormat::Pe ? "Windows" : "Linux"; }

}  // namespace

void AddMachineMismatch(TextBuffer& out, const ModuleMachine& module) {
    const ModuleMachine self = ThisLibraryMachine();
    if (SameMachine(module, self)) return;
    char a[24], b[24];
    const char* moduleName = MachineName(module, a, sizeof(a));
    const char* selfName = MachineName(self, b, sizeof(b));
    // The widest difference wins: format, then bits, then machine. A 64-bit module of the
    // library's own format, met by a 32-bit library, is described by its bits alone; the last
    // branch is left for equal format and bits.
    if (module.format != self.format)
        out.Add("a %s module (%d-bit %s); this library is for %s (%d-bit %s)", FormatWord(module.format), module.bits,
                moduleName, FormatWord(self.format), self.bits, selfName);
    else if (module.bits != self.bits)
        out.Add("a %d-bit module; this library is %d-bit", module.bits, self.bits);
    else
        out.Add("a module for %s; this library is for %s", moduleName, selfName);
}

bool FindDecoratedExport(Platform& platform, ModuleHandle module, EntryId entry, char* out, uint32_t size) {
    constexpr const char* kPrefixes[] = {"", "_"};
    for (const char* prefix : kPrefixes) {
        // The candidate is built in out itself, so a hit is already the answer. With 4 stack
        // bytes, ReadZEMChecksum is tried as "ReadZEMChecksum@4", then "_ReadZEMChecksum@4". A
        // small size would cut the name before the lookup, so out must hold the longest one.
        snprintf(out, size, "%s%s@%d", prefix, EntryName(entry), StackBytes(entry));
        if (platform.FindEntry(module, out) != nullptr) return true;
    }
    // Clears the last candidate, which would otherwise look like a name that was found.
    if (size > 0) out[0] = '\0';
    return false;
}

void AddDecoratedExports(TextBuffer& out, const char* list) {
    out.Add("exported only with a decorated name: %s; export the entries by their plain names (an export list, "
            "a .def file of \"Name = Name@N\" lines, or link with -Wl,--kill-at)",
            list);
}

void AddCxxExports(TextBuffer& out, const char* list) {
    out.Add("exported only under a C++ name: %s; the entries need C linkage: define each with "
            "ZEM_MODULE_ENTRY(Name) of zemlink_module.h, which gives extern \"C\" and the calling convention",
            list);
}

void AddThisLibrary(TextBuffer& out) {
    out.Add("the file is the zemlink library itself, not a device module: every open and call would call "
            "itself, so every open refuses it with 41");
}

void AddNotSelfBound(TextBuffer& out) {
    out.Add("loaded without RTLD_DEEPBIND (a sanitizer build): a module's calls to its own entries reach this "
            "library's exports of the same names unless the module was linked with -Wl,-Bsymbolic");
}

void AddBareNameInCurrentFolder(TextBuffer& out, const char* fileName) {
#if defined(_WIN32)
    (void)out;
    (void)fileName;
#else
    // The name is tested before the disk is probed, because only a bare name is resolved
    // differently by the loader and by a plain open in the current folder.
    if (fileName[0] == '\0' || HasFolder(fileName) || ProbeFile(fileName) != FileState::Readable) return;
    out.Add("the current folder holds \"%s\", but a name without a folder is looked for only on the loader's "
            "search path: write \"./%s\"",
            fileName, fileName);
#endif
}

void AddInterposition(TextBuffer& out, const char* entries) {
    out.Add("calls its own entries %s through the dynamic linker (linked without -Bsymbolic): this library loads "
            "modules with RTLD_DEEPBIND, so the calls reach the module, but a loader without it (a sanitizer "
            "build) sends them to the library's exports of the same names; link the module with -Wl,-Bsymbolic "
            "(zemlink_add_module does) or call the entries through functions of its own",
            entries);
}

}  // namespace zem
