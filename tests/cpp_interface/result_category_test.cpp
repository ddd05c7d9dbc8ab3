// SPDX-License-Identifier: Apache-2.0
// zemlink results as std::error_code: the messages are the result table,
// zem::errc compares with the library's values in the zemlink category
// only, and a module's own result is named as such.
#include <gtest/gtest.h>

#include <string>

#include "zemlink.hpp"

namespace zem::test {
namespace {

struct Row {
    int32_t code;
    const char* text;
};
// The rows come from the ZEM_RESULTS list itself, so a result added there is tested without a
// change here.
constexpr Row kTable[] = {
#define ROW(code, text) {code, text},
    ZEM_RESULTS(ROW)
#undef ROW
};

TEST(ResultCategory, EveryResultOfTheTableIsACodeWithItsText) {
    for (const Row& row : kTable) {
        const std::error_code code(row.code, category());
        EXPECT_EQ(code.message(), row.text) << row.code;
        // A std::error_code is true for any value but 0, so only the success row may convert to
        // false.
        EXPECT_EQ(static_cast<bool>(code), row.code != 0) << row.code;
    }
    EXPECT_STREQ(category().name(), "zemlink");
}

TEST(ResultCategory, ErrcIsTheLibrarysValueInThisCategoryOnly) {
    const struct {
        errc code;
        int32_t value;
    } kCodes[] = {
        {errc::port_name, ERR_PORT_NAME},         {errc::no_entry, ERR_NO_ENTRY},
        {errc::not_supported, ERR_NOT_SUPPORTED}, {errc::kind_mismatch, ERR_KIND_MISMATCH},
        {errc::bad_handle, ERR_BAD_HANDLE},       {errc::bad_config, ERR_BAD_CONFIG},
        {errc::module, ERR_MODULE},
    };
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.value);
        const std::error_code code = c.code;
        EXPECT_EQ(std::error_code(c.value, category()), c.code);
        EXPECT_EQ(code, ResultCode(c.value));
        EXPECT_EQ(code.message(), zemlink_result_text(c.value));
        // Codes are equal only when value and category both match, so the same number in the
        // generic or system category is another error.
        EXPECT_NE(std::error_code(c.value, std::generic_category()), c.code);
        EXPECT_NE(std::error_code(c.value, std::system_category()), c.code);
        // Each pair of different values is compared too, which catches a name bound to another
        // one's value.
        for (const auto& other : kCodes) {
            if (other.value == c.value) continue;
            EXPECT_NE(std::error_code(c.value, category()), other.code);
        }
    }
}

TEST(ResultCategory, AModulesOwnResultIsNamedAsSuch) {
    // Values outside the table get a fixed text with the number added: -7 gives "result of the
    // device module: -7", and a negative value counts as a failure like the rest.
    for (const int32_t value : {1, 20, 90, 1234, -7}) {
        const std::error_code code = ResultCode(value);
        EXPECT_EQ(code.message(), "result of the device module: " + std::to_string(value));
        EXPECT_TRUE(code);
    }
}

TEST(ResultCategory, ThrowIfFailedThrowsTheCodeAndNothingForSuccess) {
    EXPECT_NO_THROW(ThrowIfFailed(ResultCode(0)));
    try {
        // The errc converts to a std::error_code for the call. If nothing is thrown, ADD_FAILURE
        // is reached; without it the test would pass in silence.
        ThrowIfFailed(errc::bad_handle);
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), errc::bad_handle);
        EXPECT_NE(std::string(e.what()).find(zemlink_result_text(ERR_BAD_HANDLE)), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zem::test
