// SPDX-License-Identifier: Apache-2.0
// The one forwarding rule that every forwarder follows: decode the handle,
// route its kind, read one cell of the entry table, call the module's entry
// of the forwarder's own name with the instance number in place of the
// handle, and hand its result back untouched.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/entry_table.hpp"
#include "core/link_handle.hpp"
#include "forward/refusal_log.hpp"
#include "forward/routes.hpp"

namespace zem {

// Args are the export's own parameter types after the handle; they must be
// exactly the entry's shape, so that an export declared with a wrong width
// or a wrong number of arguments does not compile. Nothing is allocated,
// locked or copied, and no argument is read through: a forward may run on
// any thread, in parallel with every other forward.
template <EntryId id, const Route& route, typename... Args>
[[gnu::always_inline]] inline int32_t Forward(LinkHandle link, Args... args) {
    static_assert(std::is_same_v<EntryFn<id>, int32_t(ZEM_CALL*)(uint16_t, Args...)>,
                  "the export's arguments differ from the entry's shape in the entry list");
    const RouteOutcome outcome = route.outcomes[KindIndex(KindOf(link))];
    // A refused kind never reaches the table, loaded module or not. Refusals
    // and empty cells are the rare paths, so the call itself runs straight
    // through to the module without a taken branch. A refusal's debug line
    // is written out of line, on the refusal path alone.
    if (outcome.IsRefusal()) [[unlikely]]
        return LogForwardRefusal(EntryIndex(id), HandleBits(link), outcome.value);
    const EntryFn<id> entry = Entry<id>(outcome.value);
    if (entry == nullptr) [[unlikely]]
        return ERR_NO_ENTRY;
    // Bits 11..9 go with the kind bits: a module sees its instance number only.
    return entry(InstanceOf(link), args...);
}

}  // namespace zem
