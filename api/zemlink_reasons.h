// SPDX-License-Identifier: Apache-2.0
/*
 * zemlink reasons: an extension beside the operations of zemlink.h, for an
 * application that shows why an open or a close failed (its own error
 * dialog, log or support bundle) without the debug switch ZEMLINK_DEBUG.
 *
 * The library says why in the lines its debug switch writes ("InitCommLink
 * (serial): refused module "./my_module.so": lacks ReadZEMChecksum; the
 * open returns 41"). These calls hand the same lines to the application:
 *
 *   - SetReasonCallback: every line, to a function of the application, on
 *     the thread of the event, whether or not the switch is set;
 *   - KeepLastReasons and ReadLastReason: the line of the last refusal on
 *     the calling thread, read after the call that failed.
 *
 * Unused, they change nothing: the library makes no line unless the switch
 * is set, a callback is registered or last reasons are kept. A forwarded
 * call makes a line only when the library refuses it itself.
 */
#ifndef ZEMLINK_REASONS_H
#define ZEMLINK_REASONS_H

#include "zemlink_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * One line: the text the debug switch writes after its "zemlink: " and
 * before the end of the line (control bytes escaped as \xNN, as the switch
 * writes them), NUL-terminated, valid only during the call. context is the
 * pointer given with the callback.
 */
typedef void(ZEM_CALL* ReasonCallback)(void* context, const char* line);

/*
 * Registers callback with context, in place of any callback before; a null
 * callback registers none. Returns 0. The callback runs on the thread of
 * the open, close or setting that made the line, inside that call: it must
 * not open or close links, and must not throw. A line already on its way
 * on another thread may still reach the callback before: keep its context
 * valid until the opens and closes of other threads have returned.
 */
ZEM_API int32_t ZEM_CALL SetReasonCallback(ReasonCallback callback, void* context);

/*
 * Non-zero keeps, from now on, the line of each refusal for the thread it
 * happens on; 0 stops keeping. Either way the calling thread's last reason
 * is forgotten: call it before a call whose reason you want, so that an
 * older refusal is not taken for that call's. Returns 0. Each thread that
 * has a refusal while lines are kept gets one block of memory for its
 * line, freed when the thread ends.
 */
ZEM_API int32_t ZEM_CALL KeepLastReasons(int32_t keep);

/*
 * Copies the line of the last refusal on the calling thread into out (size
 * bytes, always NUL-terminated when size is not 0) and returns the line's
 * full length, as snprintf does: a line that does not fit is cut to size - 1
 * bytes, and the result is then size or more (the result + 1 holds it all).
 * 0 and an empty out when the thread has had no refusal while lines were
 * kept. A call that succeeds does not clear the line: read it right after
 * the call that failed. out may be null when size is 0.
 */
ZEM_API int32_t ZEM_CALL ReadLastReason(char* out, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
