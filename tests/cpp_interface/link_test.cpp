// SPDX-License-Identifier: Apache-2.0
// zem::Link on the real library and the stand-in module: what the wrapper
// adds of its own. Each link is closed exactly once, by the close of its
// kind, whoever ends it (destructor, move-assignment, Close); an empty link
// reaches no module; failures come back as error codes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "tests/support/expected_forwarders.hpp"
#include "tests/support/module_files.hpp"
#include "zemlink.hpp"

namespace zem::test {
namespace {

// One module file stands in for every kind of link: SetUp gives it to all six module settings, so
// a single record of calls covers serial, PC card, TCP/IP and USB.
const std::string kStandin = kHere + "zemlink_standin" + kSuffix;
const std::string kConfig = kWork + "cpp_link_test.ini";

class CppLink : public ::testing::Test {
protected:
    // The settings return an error code that converts to true on failure, so ASSERT_FALSE means
    // that the call worked.
    void SetUp() override {
        for (auto set : {zem::SetSerialDLL, zem::SetSerialHDLL, zem::SetIsaDLL, zem::SetTcp_IpDLL,
                         zem::SetUsb98DLL, zem::SetUsb2KDLL})
            ASSERT_FALSE(set(kStandin));
        // The device number given to FromConfig picks the section: 2 opens as serial H, while 9 is
        // refused with errc::port_name, its COM having no number. The stream is a temporary, so
        // the file is flushed and closed at the end of this statement, before SetINIFile names it.
        std::ofstream(kConfig, std::ios::binary) << "[ZEMInformation2]\nZEMParams=COM3 /H B19200\n"
                                                    "[ZEMInformation9]\nZEMParams=COM B9600\n";
        ASSERT_FALSE(zem::SetINIFile(kConfig));
    }
    // Locals of a test body are destroyed before TearDown runs, so by now each Link and Standin of
    // the test has let go of the module.
    void TearDown() override { EXPECT_FALSE(IsModuleLoaded(standinPath)) << "a link was left open"; }

    // A fatal ASSERT needs a function that returns void, so a failed open is only recorded here.
    // Moving the link out leaves the Result with an empty one, whose destruction closes nothing.
    static Link OpenSerial() {
        auto opened = Link::Serial(SerialParams{});
        EXPECT_TRUE(opened) << opened.error().message();
        return std::move(*opened);
    }

    const std::string standinPath = ModulePath("zemlink_standin");
};

// Whether zem::Link has a member of an entry's name, for each of the 60.
#define HAS_MEMBER(name, group, shape)                                                \
    template <typename L, typename = void>                                            \
    struct HasMember_##name : std::false_type {};                                     \
    template <typename L>                                                             \
    struct HasMember_##name<L, std::void_t<decltype(&L::name)>> : std::true_type {};
// Makes one trait per entry. Taking the address of a name that L lacks is a substitution failure,
// which drops the specialization and leaves the false primary; this works only because L is a
// template parameter. An overloaded member would read as false too, since its address is
// ambiguous.
ZEM_ENTRIES(HAS_MEMBER)
#undef HAS_MEMBER

struct EntryMember {
    const char* entry;
    bool member;
};
#define MEMBER_ROW(name, group, shape) {#name, HasMember_##name<Link>::value},
const EntryMember kEntryMembers[] = {ZEM_ENTRIES(MEMBER_ROW)};
#undef MEMBER_ROW

// A link has a call for every forwarded entry, and none for the entries
// that open and close links, which the opens and Close reach.
TEST(CppLinkCalls, AreTheForwardedEntriesExactly) {
    // Equality checks both directions: a forwarded entry without a member fails, and so does a
    // member for an entry with no forwarder.
    for (const EntryMember& e : kEntryMembers)
        EXPECT_EQ(e.member, expected::FindForwarder(e.entry) != nullptr) << e.entry;
}

struct OpenCase {
    const char* name;
    std::function<Result<Link>()> open;
    Kind kind;
    const char* kindText;
    EntryId close;  // the module entry that closes this kind
};

TEST_F(CppLink, TheDestructorClosesEachKindOnceWithItsOwnClose) {
    // The kind is checked apart from the close because closes are shared: serial and serial H both
    // end in RestoreCommLink, and both TCP/IP opens in RestoreTCP_IP.
    const std::vector<OpenCase> cases = {
        {"serial", [] { return Link::Serial(SerialParams{}); }, Kind::Serial, "serial", EntryId::RestoreCommLink},
        {"PC card", [] { return Link::PCCard(PCCardParams{}); }, Kind::PCCard, "PC card", EntryId::RestorePCCard},
        {"TCP/IP", [] { return Link::TcpIp(TcpIpParams{}); }, Kind::TcpIp, "TCP/IP", EntryId::RestoreTCP_IP},
        {"listening TCP/IP", [] { return Link::TcpIpListen(TcpIpParams{}); }, Kind::TcpIp, "TCP/IP",
         EntryId::RestoreTCP_IP},
        {"USB", [] { return Link::Usb(UsbParams{}); }, Kind::Usb, "USB", EntryId::RestoreUSBLink},
        {"serial H by device number", [] { return Link::FromConfig(2); }, Kind::SerialH, "serial H",
         EntryId::RestoreCommLink},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = c.open();
        ASSERT_TRUE(opened) << opened.error().message();
        LinkHandle handle = 0;
        {
            Standin module(standinPath);  // keeps the module's record past the library's unload
            ASSERT_TRUE(module.Loaded());
            const uint32_t before = module.LastCall(c.close).calls;
            uint16_t instance = 0;
            {
                // Ownership passes to link, so the end of the inner scope is what closes it;
                // opened lives on, empty, until the end of the turn.
                const Link link = std::move(*opened);
                EXPECT_EQ(link.LinkKind(), c.kind);
                EXPECT_STREQ(KindText(link.LinkKind()), c.kindText);
                handle = link.Handle();
                instance = link.Instance();
                EXPECT_EQ(module.LastCall(c.close).calls, before);
            }
            const StandinCall close = module.LastCall(c.close);
            EXPECT_EQ(close.calls, before + 1);
            EXPECT_EQ(close.args[0], instance);
            EXPECT_EQ(module.OpenInstances(), 0);
        }
        // The library counted the link closed: its kind has no module now.
        EXPECT_EQ(::InitDataLink(handle, 0), ERR_NO_ENTRY);
    }
}

// The optional lets the moved-from link be destroyed by reset() while its successor is still open,
// so a close from the wrong one would show in the count before the successor ends.
TEST_F(CppLink, AMovedFromLinkClosesNothingAndReachesNoModule) {
    std::optional<Link> from(OpenSerial());
    const uint16_t instance = from->Instance();
    Standin module(standinPath);
    const uint32_t closes = module.LastCall(EntryId::RestoreCommLink).calls;
    const uint32_t calls = module.LastCall(EntryId::InitDataLink).calls;
    {
        const Link to(std::move(*from));
        EXPECT_FALSE(from->IsOpen());
        EXPECT_TRUE(to.IsOpen());
        EXPECT_EQ(to.Instance(), instance);
        EXPECT_EQ(from->InitDataLink(0), errc::bad_handle);
        EXPECT_EQ(from->Close(), ResultCode(0)) << "nothing to close";
        from.reset();
        EXPECT_EQ(module.LastCall(EntryId::InitDataLink).calls, calls) << "an empty link reached the module";
        EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).calls, closes);
    }
    const StandinCall close = module.LastCall(EntryId::RestoreCommLink);
    EXPECT_EQ(close.calls, closes + 1);
    EXPECT_EQ(close.args[0], instance);
}

// The two links share one module, so only the instance in args[0] tells which of them a close
// ended.
TEST_F(CppLink, MoveAssignmentClosesTheOldLinkOnly) {
    Link target = OpenSerial();
    Link source = OpenSerial();
    const uint16_t oldInstance = target.Instance();
    const uint16_t newInstance = source.Instance();
    ASSERT_NE(oldInstance, newInstance);
    Standin module(standinPath);
    const uint32_t closes = module.LastCall(EntryId::RestoreCommLink).calls;

    target = std::move(source);
    StandinCall close = module.LastCall(EntryId::RestoreCommLink);
    EXPECT_EQ(close.calls, closes + 1);
    EXPECT_EQ(close.args[0], oldInstance);
    EXPECT_EQ(target.Instance(), newInstance);
    EXPECT_FALSE(source.IsOpen());

    Link& same = target;
    // same refers to target, so this is a move onto itself. An assignment that closed the old link
    // first would here close the very link it is to keep.
    target = std::move(same);
    EXPECT_TRUE(target.IsOpen()) << "moving a link onto itself keeps it";
    EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).calls, closes + 1);

    // Assigning an empty link is a close: with the one for oldInstance that makes closes + 2. Both
    // target and source are empty afterwards and add none at the end.
    target = Link();
    close = module.LastCall(EntryId::RestoreCommLink);
    EXPECT_EQ(close.calls, closes + 2);
    EXPECT_EQ(close.args[0], newInstance);
}

TEST_F(CppLink, ACloseThatFailsIsReportedAndNotRepeated) {
    std::optional<Link> link(OpenSerial());
    Standin module(standinPath);
    const uint32_t closes = module.LastCall(EntryId::RestoreCommLink).calls;
    module.ForceResult(EntryId::RestoreCommLink, 77);
    const std::error_code result = link->Close();
    EXPECT_EQ(result, ResultCode(77));
    EXPECT_EQ(result.message(), "result of the device module: 77");
    // The link gives up its handle even though the close failed, so the destruction in reset()
    // does not try again and the count stays at closes + 1.
    EXPECT_FALSE(link->IsOpen());
    link.reset();
    EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).calls, closes + 1);
    // A failed last close leaves the module loaded; a good one lets it go.
    OpenSerial();
}

TEST_F(CppLink, ReleaseAndAdoptHandTheLinkOverWithoutAClose) {
    Link link = OpenSerial();
    Standin module(standinPath);
    const uint32_t closes = module.LastCall(EntryId::RestoreCommLink).calls;
    const LinkHandle handle = link.Release();
    EXPECT_FALSE(link.IsOpen());
    // Overwriting link would close whatever it still owned; the unchanged count shows that Release
    // left it with nothing.
    link = Link();
    EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).calls, closes);
    {
        // Adopt takes over the duty to close, so the released handle gets its one close when
        // adopted goes out of scope. Without this step the link would stay open and TearDown would
        // fail.
        const Link adopted = Link::Adopt(handle);
        EXPECT_EQ(adopted.Handle(), handle);
    }
    EXPECT_EQ(module.LastCall(EntryId::RestoreCommLink).calls, closes + 1);
}

TEST_F(CppLink, CallsHandTheModuleTheCallersRecordWhole) {
    const Link link = OpenSerial();
    Standin module(standinPath);
    uint8_t buffer[16] = {};
    struct Record {
        int32_t value;
    } record{};
    EXPECT_FALSE(link.LoadZEMBuffer(buffer, 0x2345, 7));
    EXPECT_FALSE(link.ReadDataLink(0xAB, &record));
    // The module sees its own instance in args[0], then the caller's arguments in order: the
    // address of buffer, 0x2345 and 7. Matching addresses show that the caller's memory itself is
    // passed and no copy.
    const StandinCall load = module.LastCall(EntryId::LoadZEMBuffer);
    EXPECT_EQ(load.args[0], link.Instance());
    EXPECT_EQ(load.args[1], reinterpret_cast<uintptr_t>(buffer));
    EXPECT_EQ(load.args[2], 0x2345u);
    EXPECT_EQ(load.args[3], 7u);
    const StandinCall read = module.LastCall(EntryId::ReadDataLink);
    EXPECT_EQ(read.args[1], 0xABu);
    EXPECT_EQ(read.args[2], reinterpret_cast<uintptr_t>(&record));
}

int32_t ZEM_CALL DecodeCallback(void*) { return 0; }

// Whatever the caller passes for a pass-through value, the module gets its
// address or number whole: a callback, a const record, no record at all.
TEST_F(CppLink, APassThroughValueTakesCallbacksConstRecordsAndNull) {
    const Link link = OpenSerial();
    Standin module(standinPath);
    const struct Record {
        int32_t value;
    } record{7};
    struct Case {
        const char* what;
        std::function<std::error_code()> call;
        EntryId entry;
        uintptr_t word;
    } cases[] = {
        {"callback", [&] { return link.SetDecodeCallback(&DecodeCallback); }, EntryId::SetDecodeCallback,
         reinterpret_cast<uintptr_t>(&DecodeCallback)},
        {"function name", [&] { return link.SetDecodeCallback(DecodeCallback); }, EntryId::SetDecodeCallback,
         reinterpret_cast<uintptr_t>(&DecodeCallback)},
        {"no callback", [&] { return link.SetDecodeCallback(nullptr); }, EntryId::SetDecodeCallback, 0},
        {"const record", [&] { return link.LoadMailBox(&record); }, EntryId::LoadMailBox,
         reinterpret_cast<uintptr_t>(&record)},
        {"no record", [&] { return link.SendMessageRM(nullptr); }, EntryId::SendMessageRM, 0},
        {"number", [&] { return link.SendMessageRM(0x1234); }, EntryId::SendMessageRM, 0x1234},
    };
    // Rows share entries, so each call is read back before the next one replaces it. The null
    // callback follows two rows with a real address, so a call that never arrived would leave that
    // address in the record and fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        const StandinCall call = module.LastCall(c.entry);
        EXPECT_EQ(call.args[0], link.Instance());
        EXPECT_EQ(call.args[1], c.word);
    }
}

TEST_F(CppLink, FailedOpensReturnTheResultOrThrowIt) {
    // Refusals of the library.
    EXPECT_EQ(Link::FromConfig(9).error(), errc::port_name);
    EXPECT_EQ(Link::FromConfig(77).error(), errc::bad_config);
    // Naming a module that does not exist succeeds; the error comes only when an open needs the
    // module.
    ASSERT_FALSE(zem::SetIsaDLL(kHere + "no_such_module" + kSuffix));
    const auto missing = Link::PCCard(PCCardParams{});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), errc::module);
    // A failed Result still gives access to a link, an empty one.
    EXPECT_FALSE(missing->IsOpen());

    // A refusal of the module, returned and thrown.
    const Link open = OpenSerial();
    Standin module(standinPath);
    // Both opens below have to be refused with 90: the first is read through error(), the second
    // is thrown by value().
    module.ForceResult(EntryId::InitCommLink, 90, 2);
    EXPECT_EQ(Link::Serial(SerialParams{}).error(), ResultCode(90));
    try {
        const Link never = Link::Serial(SerialParams{}).value();
        ADD_FAILURE() << "no exception for handle " << never.Handle();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), ResultCode(90));
        EXPECT_NE(std::string(e.what()).find("result of the device module: 90"), std::string::npos) << e.what();
    }
    // The one instance belongs to open; neither refused open left another behind.
    EXPECT_EQ(module.OpenInstances(), 1);
}

}  // namespace
}  // namespace zem::test
