// SPDX-License-Identifier: Apache-2.0
// zemlink for C++ (C++17, header only): links that close themselves,
// results that print and compare as std::error_code, and the settings for
// std::string_view. Everything goes through the C interface of zemlink.h;
// nothing here is exported by the library.
//
//   zem::SetSerialDLL("./zemlink_standin.so");
//   SerialParams params{};
//   params.ComPort = 1;  // COM2
//   auto opened = zem::Link::Serial(params);
//   if (!opened) return Report(opened.error().message());  // in words
//   zem::Link link = std::move(*opened);
//   if (auto error = link.LoadZEMBuffer(buffer, 0, sizeof buffer)) ...
//   // the link closes when `link` goes out of scope
//
// Failures are returned, never thrown; Result::value() and ThrowIfFailed()
// throw std::system_error for code that prefers exceptions. A failed open's
// error carries the library's reason (zemlink_reasons.h), and so does the
// text of the exception.
#ifndef ZEMLINK_HPP
#define ZEMLINK_HPP

// Microsoft's compiler keeps __cplusplus at 199711L without
// /Zc:__cplusplus; _MSVC_LANG holds the standard it compiles.
#if !defined(__cplusplus)
#  error "zemlink.hpp is the C++ interface; C programs include zemlink.h (and zemlink_results.h)"
#elif (defined(_MSVC_LANG) && _MSVC_LANG < 201703L) || (!defined(_MSVC_LANG) && __cplusplus < 201703L)
#  error "zemlink.hpp needs C++17 or later (-std=c++17, /std:c++17); with an older standard include zemlink.h and zemlink_results.h, the C interface"
#else

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "zemlink.h"
#include "zemlink_entries.h"
#include "zemlink_reasons.h"
#include "zemlink_results.h"

namespace zem {

// ---- Results ---------------------------------------------------------------

// The library's own results. Any other value is the device module's own.
enum class errc : int32_t {
    port_name = ERR_PORT_NAME,
    no_entry = ERR_NO_ENTRY,
    not_supported = ERR_NOT_SUPPORTED,
    kind_mismatch = ERR_KIND_MISMATCH,
    bad_handle = ERR_BAD_HANDLE,
    bad_config = ERR_BAD_CONFIG,
    module = ERR_MODULE,
};

}  // namespace zem

namespace std {
template <>
struct is_error_code_enum<zem::errc> : true_type {};
}  // namespace std

namespace zem {

// Every zemlink result as an error code: the value is the result itself,
// the message its text from zemlink_results.h.
class ResultCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zemlink"; }
    std::string message(int result) const override {
        const int length = zemlink_describe_result(result, nullptr, 0);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        zemlink_describe_result(result, text.data(), text.size() + 1);
        return text;
    }
};

// One category per program (per DLL on Windows: compare codes from another
// DLL by value).
inline const std::error_category& category() noexcept {
    static const ResultCategory instance;
    return instance;
}

inline std::error_code make_error_code(errc code) noexcept { return {static_cast<int>(code), category()}; }

// A result as an error code; 0 is no error.
inline std::error_code ResultCode(int32_t result) noexcept { return {result, category()}; }

// The throwing form: std::system_error for any result but 0.
inline void ThrowIfFailed(std::error_code error) {
    if (!error) return;
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    throw std::system_error(error);
#else
    std::abort();
#endif
}

// A failed call's result, with the library's reason for it: the line its
// debug switch writes ("InitCommLink (serial): cannot load module ..."),
// empty when it gave none. It is the std::error_code it holds for every
// comparison and conversion.
class Error : public std::error_code {
public:
    Error(std::error_code code = {}, std::string reason = {}) noexcept
        : std::error_code(code), reason_(std::move(reason)) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// The throwing form of a failed call with its reason: the exception's text
// is the reason and then the result's text.
inline void ThrowIfFailed(const Error& error) {
    if (!error) return;
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    if (error.reason().empty()) throw std::system_error(error);
    throw std::system_error(error, error.reason());
#else
    std::abort();
#endif
}

namespace detail {
// The reason of the last refusal on this thread; empty when there is none
// or no memory for it.
inline std::string LastReason() noexcept {
    char text[512];
    const int32_t length = ::ReadLastReason(text, sizeof(text));
    if (length <= 0) return {};
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    try {
#endif
        std::string reason(static_cast<size_t>(length), '\0');
        if (static_cast<size_t>(length) < sizeof(text)) std::memcpy(reason.data(), text, reason.size());
        else ::ReadLastReason(reason.data(), static_cast<uint32_t>(reason.size() + 1));
        return reason;
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    } catch (...) {
        return {};
    }
#endif
}
// A failed open's result with the reason the library kept on this thread.
inline Error OpenFailure(int32_t result) noexcept { return Error(ResultCode(result), LastReason()); }
}  // namespace detail

// An opened value or the reason there is none, as std::expected would hold
// it. value() throws; operator* and -> expect a value.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) noexcept : value_(std::move(value)), error_(ResultCode(0)) {}
    Result(std::error_code error) noexcept : error_(error) {}
    Result(Error error) noexcept : error_(std::move(error)) {}

    bool has_value() const noexcept { return !error_; }
    explicit operator bool() const noexcept { return has_value(); }
    // The result and, for a failed open, the library's reason.
    const Error& error() const noexcept { return error_; }

    T& operator*() & noexcept { return value_; }
    T&& operator*() && noexcept { return std::move(value_); }
    T* operator->() noexcept { return &value_; }
    const T* operator->() const noexcept { return &value_; }

    T& value() & {
        ThrowIfFailed(error_);
        return value_;
    }
    T&& value() && {
        ThrowIfFailed(error_);
        return std::move(value_);
    }

private:
    T value_{};
    Error error_;
};

// ---- Kinds -----------------------------------------------------------------

// A link's kind: the kind bits of its handle.
enum class Kind : uint16_t {
#define ZEM_HPP_KIND(slot, name, constant, bits, configKind, word, text) name = KIND_##constant,
    ZEM_KINDS(ZEM_HPP_KIND)
#undef ZEM_HPP_KIND
};

// The kind in text ("PC card", "serial H"); "no kind" for kind bits that
// name none.
constexpr const char* KindText(Kind kind) noexcept {
    switch (kind) {
#define ZEM_HPP_KIND_TEXT(slot, name, constant, bits, configKind, word, text) \
    case Kind::name:                                                          \
        return text;
        ZEM_KINDS(ZEM_HPP_KIND_TEXT)
#undef ZEM_HPP_KIND_TEXT
    }
    return "no kind";
}

// ---- Links -----------------------------------------------------------------

// A value the library passes to the module unread: a number, or the address
// of one of the caller's records, which passes whole.
struct Word {
    constexpr Word(Word32 number) noexcept : value(number) {}
    // No record: SetDecodeCallback(nullptr). A template, so that a literal
    // 0 stays the number 0.
    template <typename Null, std::enable_if_t<std::is_same_v<Null, std::nullptr_t>, int> = 0>
    constexpr Word(Null) noexcept : value(0) {}
    template <typename Record>
    Word(Record* record) noexcept : value(reinterpret_cast<Word32>(record)) {}

    Word32 value;
};

// The parameters of each call shape after the link, at their widths.
#define ZEM_HPP_PARAMS_None
#define ZEM_HPP_ARGS_None
#define ZEM_HPP_PARAMS_W32 Word a
#define ZEM_HPP_ARGS_W32 , a.value
#define ZEM_HPP_PARAMS_W32_W16_W16 Word a, uint16_t b, uint16_t c
#define ZEM_HPP_ARGS_W32_W16_W16 , a.value, b, c
#define ZEM_HPP_PARAMS_W32_W8 Word a, uint8_t b
#define ZEM_HPP_ARGS_W32_W8 , a.value, b
#define ZEM_HPP_PARAMS_W32_W16 Word a, uint16_t b
#define ZEM_HPP_ARGS_W32_W16 , a.value, b
#define ZEM_HPP_PARAMS_W8 uint8_t a
#define ZEM_HPP_ARGS_W8 , a
#define ZEM_HPP_PARAMS_W8_W32 uint8_t a, Word b
#define ZEM_HPP_ARGS_W8_W32 , a, b.value

// Every entry with a route is a call on an open link; the opens and
// closes are not (ZEM_ROUTE_<group> of zemlink_entries.h).
#define ZEM_HPP_CALL(route, name, shape)                           \
    std::error_code name(ZEM_HPP_PARAMS_##shape) const noexcept { \
        return ResultCode(::name(handle_ ZEM_HPP_ARGS_##shape));   \
    }
#define ZEM_HPP_MEMBER(name, group, shape) ZEM_ROUTE_##group(ZEM_HPP_CALL, name, shape)

// The owner of one open link. Move-only; the destructor closes the link
// with the close of its kind (RestoreZEM). An empty Link (default, moved
// from, closed or released) holds a handle of no kind, which every call
// refuses with errc::bad_handle.
class Link {
public:
    Link() noexcept = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    Link(Link&& other) noexcept : handle_(std::exchange(other.handle_, kNoLink)) {}
    Link& operator=(Link&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, kNoLink);
        }
        return *this;
    }
    ~Link() { Close(); }

    // The opens. Each copies its block and hands the copy to the open (the
    // USB count that InitUSBLink writes stays in the copy).
    static Result<Link> Serial(const SerialParams& params) noexcept { return Open(::InitCommLink, &params); }
    static Result<Link> PCCard(const PCCardParams& params) noexcept { return Open(::InitPCCard, &params); }
    static Result<Link> TcpIp(const TcpIpParams& params) noexcept { return Open(::InitTCP_IP, &params); }
    static Result<Link> TcpIpListen(const TcpIpParams& params) noexcept {
        return Open(::InitTCP_IPListen, &params);
    }
    static Result<Link> Usb(const UsbParams& params) noexcept { return Open(::InitUSBLink, &params); }
    // The device of the configuration file (SetINIFile): the only open of
    // serial H, serial N and wireless links.
    static Result<Link> FromConfig(int16_t device) noexcept {
        LinkHandle handle = 0;
        ::KeepLastReasons(1);
        const int32_t result = ::InitZEM(&handle, device);
        if (result != 0) return detail::OpenFailure(result);
        return Link(handle);
    }

    // Takes over a link opened through the C interface.
    static Link Adopt(LinkHandle handle) noexcept { return Link(handle); }
    // Gives the link up without closing it.
    LinkHandle Release() noexcept { return std::exchange(handle_, kNoLink); }
    // Closes now, for a caller that wants the close's result; the link is
    // closed whatever the module answers, and the destructor closes nothing.
    std::error_code Close() noexcept {
        if (!IsOpen()) return ResultCode(0);
        return ResultCode(::RestoreZEM(std::exchange(handle_, kNoLink)));
    }

    bool IsOpen() const noexcept { return handle_ != kNoLink; }
    explicit operator bool() const noexcept { return IsOpen(); }
    LinkHandle Handle() const noexcept { return handle_; }
    zem::Kind LinkKind() const noexcept { return static_cast<zem::Kind>(static_cast<uint16_t>(handle_) & KIND_MASK); }
    uint16_t Instance() const noexcept { return static_cast<uint16_t>(handle_ & INSTANCE_MASK); }

    // The forwarded calls, named as in zemlink.h, without the handle.
    ZEM_ENTRIES(ZEM_HPP_MEMBER)

private:
    // Kind bits 0x6000 name no kind; no open ever returns them.
    static constexpr LinkHandle kNoLink = 0x6000;

    explicit Link(LinkHandle handle) noexcept : handle_(handle) {}

    template <typename Params>
    static Result<Link> Open(int32_t(ZEM_CALL* open)(LinkHandle*, void*), const Params* params) noexcept {
        static_assert(sizeof(Params) == sizeof(LinkParams), "every layout fills the block");
        LinkParams block;
        std::memcpy(&block, params, sizeof(block));
        LinkHandle handle = 0;
        // Keeps the reason of this open's refusal, and only of this one.
        ::KeepLastReasons(1);
        const int32_t result = open(&handle, &block);
        if (result != 0) return detail::OpenFailure(result);
        return Link(handle);
    }

    LinkHandle handle_ = kNoLink;
};

#undef ZEM_HPP_MEMBER
#undef ZEM_HPP_CALL

// Each member has the widths of the C call it makes.
namespace detail {
template <typename P>
struct CWidth {
    using type = P;
};
template <>
struct CWidth<Word> {
    using type = Word32;
};
template <typename Member>
struct CCallOf;
template <typename... P>
struct CCallOf<std::error_code (Link::*)(P...) const noexcept> {
    using type = int32_t(ZEM_CALL*)(LinkHandle, typename CWidth<P>::type...);
};
#define ZEM_HPP_WIDTHS(route, name, shape)                                                              \
    static_assert(std::is_same_v<decltype(&::name), typename CCallOf<decltype(&Link::name)>::type>, \
                  #name " has the widths of zemlink.h");
#define ZEM_HPP_CHECK(name, group, shape) ZEM_ROUTE_##group(ZEM_HPP_WIDTHS, name, shape)
ZEM_ENTRIES(ZEM_HPP_CHECK)
#undef ZEM_HPP_CHECK
#undef ZEM_HPP_WIDTHS
}  // namespace detail

#undef ZEM_HPP_ARGS_W8_W32
#undef ZEM_HPP_PARAMS_W8_W32
#undef ZEM_HPP_ARGS_W8
#undef ZEM_HPP_PARAMS_W8
#undef ZEM_HPP_ARGS_W32_W16
#undef ZEM_HPP_PARAMS_W32_W16
#undef ZEM_HPP_ARGS_W32_W8
#undef ZEM_HPP_PARAMS_W32_W8
#undef ZEM_HPP_ARGS_W32_W16_W16
#undef ZEM_HPP_PARAMS_W32_W16_W16
#undef ZEM_HPP_ARGS_W32
#undef ZEM_HPP_PARAMS_W32
#undef ZEM_HPP_ARGS_None
#undef ZEM_HPP_PARAMS_None

// ---- Settings --------------------------------------------------------------

// The longest names the library stores.
inline constexpr size_t kModuleNameMax = 79;
inline constexpr size_t kConfigNameMax = 27;

namespace detail {
// The library reads a NUL-terminated name; a view is copied into a buffer
// of the library's size first. A name holding a NUL (the library would
// store a shorter one) is refused here; of a name too long the library gets
// one character more than it stores, so that it refuses the name itself and
// its debug switch says why. Either way the old name stays.
template <size_t Max>
std::error_code SetName(int32_t(ZEM_CALL* set)(const char*), std::string_view name, errc refusal) noexcept {
    if (name.find('\0') != std::string_view::npos) return refusal;
    char copy[Max + 2];
    const size_t length = name.size() < Max + 1 ? name.size() : Max + 1;
    std::memcpy(copy, name.data(), length);
    copy[length] = '\0';
    return ResultCode(set(copy));
}
}  // namespace detail

// One setting per module file (ZEM_MODULE_FILES of zemlink_types.h).
#define ZEM_HPP_MODULE_SETTING(file, constant, setting, defaultName, windows)  \
    inline std::error_code setting(std::string_view name) noexcept {           \
        return detail::SetName<kModuleNameMax>(::setting, name, errc::module); \
    }
ZEM_MODULE_FILES(ZEM_HPP_MODULE_SETTING)
#undef ZEM_HPP_MODULE_SETTING

inline std::error_code SetINIFile(std::string_view file) noexcept {
    return detail::SetName<kConfigNameMax>(::SetINIFile, file, errc::bad_config);
}

}  // namespace zem

#endif  // C++17
#endif
