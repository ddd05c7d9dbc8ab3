// SPDX-License-Identifier: Apache-2.0
// Every forwarder, one per module entry that is not an open or a close,
// made from the entry list: the export of the entry's name and shape, with
// the route of the entry's call set.
#include "forward/export_params.hpp"
#include "forward/routes.hpp"
#include "zemlink.h"

#if defined(_WIN32) && defined(__i386__)
#  include "forward/forward_stub_i386.hpp"
// The forward written out, see the header; it reads its parameters from
// the stack itself.
#  pragma GCC diagnostic ignored "-Wunused-parameter"
#  define ZEM_FORWARDER(name, shape, route)                                                   \
      [[gnu::naked]] ZEM_API int32_t ZEM_CALL name(ZEM_EXPORT_PARAMS(ZEM_PARAMS_##shape)) { \
          ZEM_FORWARD_STUB(zem::EntryId::name, zem::route);                                  \
      }
#else
#  include "forward/forward.hpp"
#  define ZEM_FORWARDER(name, shape, route)                                                               \
      ZEM_API int32_t ZEM_CALL name(ZEM_EXPORT_PARAMS(ZEM_PARAMS_##shape)) {                             \
          return zem::Forward<zem::EntryId::name, zem::route>(ZEM_EXPORT_ARGS(ZEM_ARGS_##shape)); \
      }
#endif

// Each entry of a group with a route, with that route (kStandardRoute, ...).
extern "C" {
#define ZEM_FORWARDER_ROUTED(route, name, shape) ZEM_FORWARDER(name, shape, k##route##Route)
#define ZEM_FORWARDER_OF(name, group, shape) ZEM_ROUTE_##group(ZEM_FORWARDER_ROUTED, name, shape)
ZEM_ENTRIES(ZEM_FORWARDER_OF)
#undef ZEM_FORWARDER_OF
#undef ZEM_FORWARDER_ROUTED
}  // extern "C"
