/*
 * Checks splitAddress in three ways: addresses that split into canonical parts, addresses rejected
 * with a given error before anything is sent, and parts one byte under their room that still fit.
 * A split carries either no error and a url, or an error and no url, as both parameterized tests
 * assert.
 */
#include "net/address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "printing.h"

namespace shibei::net {
namespace {

// Expected parts. The port is filled from the scheme when the address has none.
struct SplitCase {
    std::string address;
    std::string scheme;
    std::string host;
    int port;
    std::string user;
    std::string password;
    std::string pathWithQuery;
};

// Printed through printable, since some addresses hold raw bytes or line breaks.
void PrintTo(const SplitCase& row, std::ostream* out) {
    *out << printable(row.address);
}

class SplitAddressTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAddressTest, SplitsIntoCanonicalParts) {
    const SplitCase& expected = GetParam();
    const SplitAddress split = splitAddress(expected.address);
    ASSERT_EQ(split.error, FetchError::None) << split.reason;
    ASSERT_NE(split.url, nullptr);
    EXPECT_EQ(split.scheme, expected.scheme);
    EXPECT_EQ(split.host, expected.host);
    EXPECT_EQ(split.port, expected.port);
    EXPECT_EQ(split.user, expected.user);
    EXPECT_EQ(split.password, expected.password);
    EXPECT_EQ(split.pathWithQuery, expected.pathWithQuery);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitAddressTest,
    ::testing::Values(
        SplitCase{"http://img.example.com/a/b.jpg", "http", "img.example.com", 80, "", "",
                  "/a/b.jpg"},
        SplitCase{"https://img.example.com/b.jpg", "https", "img.example.com", 443, "", "",
                  "/b.jpg"},
        SplitCase{"HTTP://img.example.com:8080", "http", "img.example.com", 8080, "", "", "/"},
        SplitCase{"http://u:p@img.example.com/x", "http", "img.example.com", 80, "u", "p", "/x"},
        // Dot segments go; escapes stay escapes, whether they spell dots or not.
        SplitCase{"http://h/a/./b/../c/?q=./..#f", "http", "h", 80, "", "", "/a/c/?q=./..#f"},
        SplitCase{"http://h/../../top", "http", "h", 80, "", "", "/top"},
        SplitCase{"http://h/x/%2e%2E/%41%zz", "http", "h", 80, "", "", "/x/%2e%2E/%41%zz"},
        // Spaces and GB18030 bytes are not escaped by the split.
        SplitCase{"http://h/a b/\xcd\xbc.jpg?k=\xd6\xd0 1", "http", "h", 80, "", "",
                  "/a b/\xcd\xbc.jpg?k=\xd6\xd0 1"}));

struct RejectCase {
    std::string address;
    FetchError error;
};

void PrintTo(const RejectCase& row, std::ostream* out) {
    *out << printable(row.address);
}

class RejectAddressTest : public ::testing::TestWithParam<RejectCase> {};

// A rejection must leave no url behind, whatever the error.
TEST_P(RejectAddressTest, IsRejectedBeforeAnythingIsSent) {
    const SplitAddress split = splitAddress(GetParam().address);
    EXPECT_EQ(split.error, GetParam().error)
        << printable(GetParam().address) << ": " << split.reason;
    EXPECT_EQ(split.url, nullptr);
}

// Four labels of 63 letters joined by three dots make 255 characters. Path2047 is a slash and 2046
// letters, which makes 2047.
const std::string Host255 = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                            std::string(63, 'c') + "." + std::string(63, 'd');
const std::string Path2047 = "/" + std::string(2046, 'p');

// Worked against those rooms: the host grows to 256 characters, the path to 2048, the path with
// query or fragment to 2040 + 1 + 7 = 2048, and the user and the password to 128 each. Each of
// these is one byte too many.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RejectAddressTest,
    ::testing::Values(
        RejectCase{"", FetchError::EmptyAddress},
        // libcurl would guess http for these.
        RejectCase{"127.0.0.1/x.jpg", FetchError::BadAddress},
        RejectCase{"img.example.com/x.jpg", FetchError::BadAddress},
        RejectCase{"//img.example.com/x.jpg", FetchError::BadAddress},
        RejectCase{"http://", FetchError::BadAddress},
        RejectCase{"http://h/a\r\nX-Injected: 1", FetchError::BadAddress},
        RejectCase{"ftp://h/x.jpg", FetchError::UnsupportedScheme},
        RejectCase{"file:///etc/passwd", FetchError::UnsupportedScheme},
        RejectCase{"localhost:8080/x.jpg", FetchError::UnsupportedScheme},
        RejectCase{"javascript:alert(1)", FetchError::UnsupportedScheme},
        // Each room holds one byte less than its size: the closing zero.
        RejectCase{"http://" + Host255 + "e/", FetchError::PartTooLong},
        RejectCase{"http://h" + Path2047 + "p", FetchError::PartTooLong},
        RejectCase{"http://h" + Path2047.substr(0, 2040) + "?" + std::string(7, 'q'),
                   FetchError::PartTooLong},
        // The fragment is part of the path as split, though it is never sent.
        RejectCase{"http://h" + Path2047.substr(0, 2040) + "#" + std::string(7, 'f'),
                   FetchError::PartTooLong},
        RejectCase{"http://" + std::string(128, 'u') + "@h/", FetchError::PartTooLong},
        RejectCase{"http://u:" + std::string(128, 'p') + "@h/", FetchError::PartTooLong}));

// The same parts one byte shorter: host 255, path 2047, path with query 2040 + 1 + 6 = 2047, and
// user and password 127 each. This puts the rooms at 256, 2048 and 128.
TEST(AddressRoomTest, PartsOneByteShorterThanTheirRoomFit) {
    const std::string addresses[] = {
        "http://" + Host255 + "/",
        "http://h" + Path2047,
        "http://h" + Path2047.substr(0, 2040) + "?" + std::string(6, 'q'),
        "http://" + std::string(127, 'u') + ":" + std::string(127, 'p') + "@h/",
    };
    for (const auto& address : addresses) {
        const SplitAddress split = splitAddress(address);
        EXPECT_EQ(split.error, FetchError::None) << printable(address) << ": " << split.reason;
    }
}

} // namespace
} // namespace shibei::net
