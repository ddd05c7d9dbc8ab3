// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/kind_words.hpp"

#include <cstring>

#include "zemlink_opens.h"

namespace zem::inspect {

namespace {

// Finds the open a command-line word names in two steps, first matching the word against a table
// generated from ZEM_OPENS, then matching that row's open name to an entry of kOpens. The same
// table gives the kind words for help and errors.
struct KindWord {
    const char* kind;
    const char* open;
};
constexpr KindWord kKindWords[] = {
#define INSPECT_KIND_WORD(open, kind, ...) {kind, #open},
    ZEM_OPENS(INSPECT_KIND_WORD)
#undef INSPECT_KIND_WORD
};

}  // namespace

// *kind is written just before a successful return, so a word that names nothing leaves the
// caller's value as it was.
const OpenOperation* OpenOfKindWord(const std::string& word, const char** kind) {
    for (const KindWord& k : kKindWords) {
        if (!zemlink_is_kind_word(word.c_str(), k.kind) && word != k.open) continue;
        for (const OpenOperation* open : kOpens)
            if (strcmp(open->name, k.open) == 0) {
                if (kind != nullptr) *kind = k.kind;
                return open;
            }
    }
    return nullptr;
}

std::string KindWordList() {
    std::string list;
    for (const KindWord& k : kKindWords) list += (list.empty() ? "" : ", ") + std::string(k.kind);
    return list;
}

}  // namespace zem::inspect
