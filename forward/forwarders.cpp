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

// The route of each call set. The open and close entries have exports of
// their own.
#define ZEM_FORWARDER_OwnSerial(name, shape)
#define ZEM_FORWARDER_OwnPCCard(name, shape)
#define ZEM_FORWARDER_OwnTcpIp(name, shape)
#define ZEM_FORWARDER_OwnUsb(name, shape)
#define ZEM_FORWARDER_Common(name, shape) ZEM_FORWARDER(name, shape, kStandardRoute)
#define ZEM_FORWARDER_Rm(name, shape) ZEM_FORWARDER(name, shape, kStandardRoute)
#define ZEM_FORWARDER_Full(name, shape) ZEM_FORWARDER(name, shape, kNoSerialNRoute)
#define ZEM_FORWARDER_Baud(name, shape) ZEM_FORWARDER(name, shape, kBaudRoute)
#define ZEM_FORWARDER_Extended(name, shape) ZEM_FORWARDER(name, shape, kExtendedRoute)

extern "C" {
#define ZEM_FORWARDER_OF(name, group, shape) ZEM_FORWARDER_##group(name, shape)
ZEM_ENTRIES(ZEM_FORWARDER_OF)
#undef ZEM_FORWARDER_OF
}  // extern "C"
