// SPDX-License-Identifier: Apache-2.0
// The tracer in front of every module the library loads, when the
// environment names a trace log (ZEMLINK_TRACE): the library loads and
// checks the real module as always, then loads the tracing module from its
// module folder and fills the slot's row with the tracer's entries for the
// kind, which forward to the real module and log each call. The real
// module stays loaded behind the tracer until the slot is unloaded. The
// cells the real module leaves empty stay empty, so that every result the
// application sees is the one it would see without the tracer.
#pragma once

#include "core/link_handle.hpp"
#include "core/platform.hpp"

namespace zem {

// The module the slot keeps for module, just loaded and accepted: the
// tracer, when one goes in front of it, else module itself (also when the
// tracer cannot go in front, which the debug switch says).
ModuleHandle PutTracerInFront(ModuleSlot slot, ModuleHandle module);

// Closes the module the slot kept, and the real module behind it when the
// tracer was in front.
void CloseSlotModule(ModuleSlot slot, ModuleHandle module);

}  // namespace zem
