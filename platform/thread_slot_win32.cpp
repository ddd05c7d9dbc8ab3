// SPDX-License-Identifier: Apache-2.0
// The thread slot on Windows: a TlsAlloc index, taken when the DLL is
// loaded and given back when it is unloaded; a thread's value is released
// when the thread ends (DLL_THREAD_DETACH). Every Windows has these calls,
// and they work in a DLL loaded at run time, where the compiler's
// thread-local storage does not on XP and older.
#include <windows.h>

#include <atomic>

#include "core/thread_slot.hpp"

namespace zem {

namespace {

constinit std::atomic<DWORD> g_index{TLS_OUT_OF_INDEXES};

// The index; taken here when DllMain did not run (the library's code linked
// into a program, whose DllMain the system never calls).
DWORD Index() {
    DWORD index = g_index.load(std::memory_order_acquire);
    if (index != TLS_OUT_OF_INDEXES) return index;
    const DWORD fresh = TlsAlloc();
    if (fresh == TLS_OUT_OF_INDEXES) return fresh;
    if (g_index.compare_exchange_strong(index, fresh, std::memory_order_acq_rel)) return fresh;
    TlsFree(fresh);
    return index;
}

}  // namespace

void* ThreadSlotValue() {
    const DWORD index = g_index.load(std::memory_order_acquire);
    return index == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(index);
}

bool SetThreadSlotValue(void* value) {
    const DWORD index = Index();
    return index != TLS_OUT_OF_INDEXES && TlsSetValue(index, value) != 0;
}

}  // namespace zem

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    using namespace zem;
    switch (reason) {
        case DLL_PROCESS_ATTACH: Index(); break;
        case DLL_THREAD_DETACH:
            if (void* value = ThreadSlotValue()) {
                SetThreadSlotValue(nullptr);
                ReleaseThreadValue(value);
            }
            break;
        case DLL_PROCESS_DETACH:
            // At the end of the process (reserved not null) other threads
            // may have stopped anywhere: nothing is freed under them.
            if (reserved == nullptr) {
                ReleaseAllThreadValues();
                const DWORD index = g_index.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
                if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
            }
            break;
        default: break;
    }
    return TRUE;
}
