// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/check_library.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "zemlink.h"
#include "zemlink_entries.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <link.h>
#  include <sys/mman.h>
#  include <unistd.h>

#  include <filesystem>
#  include <system_error>
#endif

namespace zem::inspect {

namespace {

using Export = void (*)();

// Every export of the library, with the checker's own copy of it.
struct ExportCopy {
    // The text the Windows Redirect compares with the export table and the Linux one hands to
    // dlsym, so it must be spelled as the library exports it.
    const char* name;
    // The address of the function of that name linked into the checker. The casts bring functions
    // of different prototypes into one table; the address is written into the library's tables and
    // never called through this type.
    Export copy;
};

// One row per entry of ZEM_ENTRIES: the string and the address come from the same token, so they
// cannot drift apart. The group and the shape are not needed here.
#define CHECK_EXPORT_COPY(name, group, shape) {#name, reinterpret_cast<Export>(&::name)},
const ExportCopy kExports[] = {
    ZEM_ENTRIES(CHECK_EXPORT_COPY)
    {"InitZEM", reinterpret_cast<Export>(&::InitZEM)},
    {"RestoreZEM", reinterpret_cast<Export>(&::RestoreZEM)},
    {"SetSerialDLL", reinterpret_cast<Export>(&::SetSerialDLL)},
    {"SetSerialHDLL", reinterpret_cast<Export>(&::SetSerialHDLL)},
    {"SetSerialNDLL", reinterpret_cast<Export>(&::SetSerialNDLL)},
    {"SetWirelessDLL", reinterpret_cast<Export>(&::SetWirelessDLL)},
    {"SetIsaDLL", reinterpret_cast<Export>(&::SetIsaDLL)},
    {"SetUsb98DLL", reinterpret_cast<Export>(&::SetUsb98DLL)},
    {"SetUsb2KDLL", reinterpret_cast<Export>(&::SetUsb2KDLL)},
    {"SetTcp_IpDLL", reinterpret_cast<Export>(&::SetTcp_IpDLL)},
    {"SetINIFile", reinterpret_cast<Export>(&::SetINIFile)},
};
#undef CHECK_EXPORT_COPY

#if defined(_WIN32)
// A null answer means that the checker has no copy under that name; Redirect then leaves the
// export as it is.
const ExportCopy* CopyOf(const char* name) {
    for (const ExportCopy& e : kExports)
        if (strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

// The export table's cell of each export is rewritten to lead to the
// copy: GetProcAddress, and the loader binding a module's imports, read
// it. An address in the table is relative to the library's base and 32
// bits wide: on 64-bit Windows the copy is reached through a jump placed
// just above the library.
bool Redirect(HMODULE library) {
    // An HMODULE is the address the image is mapped at, so every relative address in its headers
    // becomes a pointer by adding it to base.
    auto* base = reinterpret_cast<unsigned char*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return false;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    // Three tables work together: names[i] goes with ordinals[i], and ordinals[i] is the index
    // into functions. With ordinals[3] equal to 7, the third name's address stands in
    // functions[7], not functions[3]. Only functions is written to, so only it is not const.
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
#  if defined(_WIN64)
    // The jump takes 6 bytes and the address 8, 14 in all, rounded up to 16. One page of 4096
    // bytes holds 256 of them.
    constexpr size_t kJump = 16;  // jmp [rip+0], then the address
    unsigned char* jumps = nullptr;
    // The end of the image rounded up to 64 KB, the step in which VirtualAlloc places
    // reservations. A base of 0x180000000 and a size of 0x23000 give 0x180030000.
    uintptr_t hint = (reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.SizeOfImage + 0xFFFF) & ~uintptr_t{0xFFFF};
    // VirtualAlloc answers null where the address is already taken, so the search moves up by 64
    // KB each time, over at most 256 MB above the library.
    for (int tries = 0; tries < 4096 && jumps == nullptr; ++tries, hint += 0x10000)
        jumps = static_cast<unsigned char*>(VirtualAlloc(reinterpret_cast<void*>(hint), 4096,
                                                         MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    // The distance from base must fit the 32-bit cell. Nothing has been rewritten yet at this
    // point, so giving up here leaves the export table as it was.
    if (jumps == nullptr || static_cast<uintptr_t>(jumps - base) > 0xFFFF0000u) return false;
    size_t used = 0;
#  endif
    bool all = true;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const ExportCopy* copy = CopyOf(reinterpret_cast<const char*>(base + names[i]));
        // The second test keeps the write below inside the functions table.
        if (copy == nullptr || ordinals[i] >= exports->NumberOfFunctions) continue;
#  if defined(_WIN64)
        if (used + kJump > 4096) return false;
        unsigned char* jump = jumps + used;
        used += kJump;
        const unsigned char code[6] = {0xFF, 0x25, 0, 0, 0, 0};
        memcpy(jump, code, sizeof(code));
        const uintptr_t target = reinterpret_cast<uintptr_t>(copy->copy);
        // The address starts 6 bytes into the slot, off its natural alignment, so it is copied as
        // bytes.
        memcpy(jump + sizeof(code), &target, sizeof(target));
        const DWORD rva = static_cast<DWORD>(jump - base);
#  else
        // The difference may wrap, and adding the base wraps it back: with the library at
        // 0x10000000 and the copy at 0x00401000 the cell holds 0xF0401000, and the sum cut to 32
        // bits is 0x00401000 again. So the copy may lie below the library.
        const DWORD rva = static_cast<DWORD>(reinterpret_cast<uintptr_t>(copy->copy) - reinterpret_cast<uintptr_t>(base));
#  endif
        DWORD* cell = &functions[ordinals[i]];
        DWORD before = 0;
        // The page of the cell need not be writable, so it is opened for this one write and its
        // former protection put back afterwards. A cell that cannot be opened is skipped and the
        // others are still redirected.
        if (!VirtualProtect(cell, sizeof(*cell), PAGE_READWRITE, &before)) {
            all = false;
            continue;
        }
        *cell = rva;
        VirtualProtect(cell, sizeof(*cell), before, &before);
    }
    return all;
}

std::string Load() {
    // The folder of the program comes first in the system's search: the
    // library beside the inspector, as the packages place them.
    HMODULE library = LoadLibraryA("zemlink.dll");
    if (library == nullptr) return "";
    Redirect(library);
    char path[MAX_PATH];
    // When the path does not fit, the call returns the size of the buffer, so a length below it
    // proves the path whole. Otherwise the bare name is reported.
    const DWORD length = GetModuleFileNameA(library, path, sizeof(path));
    return length > 0 && length < sizeof(path) ? std::string(path, length) : std::string("zemlink.dll");
}

#else

// The protection of the loaded segment that holds address, from its
// program header.
struct SegmentLookup {
    uintptr_t address;
    // -1 while no segment has been found; a real protection, even one without any right, is 0 or
    // more.
    int protection = -1;
};

// The callback of dl_iterate_phdr, called for each loaded object: 1 ends the walk at the segment
// found, 0 goes on to the next object.
int FindProtection(dl_phdr_info* info, size_t, void* data) {
    auto* lookup = static_cast<SegmentLookup*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (lookup->address < start || lookup->address >= start + header.p_memsz) continue;
        // The header's flags and mprotect's use different bits (PF_R is 4, PROT_READ is 1), so
        // each is translated on its own.
        lookup->protection = ((header.p_flags & PF_R) ? PROT_READ : 0) | ((header.p_flags & PF_W) ? PROT_WRITE : 0) |
                             ((header.p_flags & PF_X) ? PROT_EXEC : 0);
        return 1;
    }
    return 0;
}

// Each export's dynamic symbol is rewritten to lead to the copy: dlsym
// and the dynamic linker, binding a module's references, read it.
bool Redirect(void* library) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    bool all = true;
    for (const ExportCopy& e : kExports) {
        void* address = dlsym(library, e.name);
        Dl_info info{};
        void* found = nullptr;
        // RTLD_DL_SYMENT asks for the symbol table entry itself, not just the name and file; that
        // entry is what gets rewritten.
        if (address == nullptr || dladdr1(address, &info, &found, RTLD_DL_SYMENT) == 0 || found == nullptr) {
            all = false;
            continue;
        }
        auto* symbol = static_cast<ElfW(Sym)*>(found);
        SegmentLookup lookup{reinterpret_cast<uintptr_t>(symbol)};
        dl_iterate_phdr(FindProtection, &lookup);
        if (lookup.protection < 0) {
            all = false;
            continue;
        }
        void* start = reinterpret_cast<void*>(lookup.address & ~(page - 1));
        // Whole pages from start on, because the entry may cross a page boundary. With pages of
        // 0x1000 and a 24-byte entry at 0x5FF0, start is 0x5000, the entry ends at 0x6008, and the
        // length is rounded up to 0x2000.
        const size_t length = (lookup.address + sizeof(*symbol) - (lookup.address & ~(page - 1)) + page - 1) & ~(page - 1);
        if (mprotect(start, length, lookup.protection | PROT_WRITE) != 0) {
            all = false;
            continue;
        }
        // A symbol's value is relative to the load address, which the linker adds again at lookup;
        // so it is taken off here.
        symbol->st_value = reinterpret_cast<uintptr_t>(e.copy) - map->l_addr;
        mprotect(start, length, lookup.protection);
        // Looks the name up again to prove that the rewritten entry is the one dlsym reads.
        all = all && dlsym(library, e.name) == reinterpret_cast<void*>(e.copy);
    }
    return all;
}

std::string Load() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> candidates;
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        candidates.push_back((folder / "libzemlink.so.0").string());
        candidates.push_back((folder.parent_path() / "lib" / "libzemlink.so.0").string());
    }
    // A name without a slash, which makes dlopen use the system's search; the two paths before it
    // name exact files.
    candidates.push_back("libzemlink.so.0");
    for (const std::string& candidate : candidates) {
        // Global, so that a lookup in the process's scope finds it too.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) continue;
        std::string path = candidate;
        Dl_info info{};
        // The bare name says nothing of the folder the loader chose, so the file is asked for
        // through one of its symbols. This must come before Redirect: afterwards dlsym answers
        // with the checker's own copy, and dladdr would name the checker's program.
        void* symbol = dlsym(library, "InitCommLink");
        if (symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) path = info.dli_fname;
        Redirect(library);
        return path;
    }
    return "";
}

#endif

}  // namespace

std::string LoadLibraryForModules() {
    // A function's static is initialised once, also when threads arrive together. An empty path is
    // kept as well, so a failed load is not tried again.
    static const std::string path = Load();
    return path;
}

}  // namespace zem::inspect
