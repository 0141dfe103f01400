#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/server_link.h"

namespace vantrel::client {
namespace {

TEST(ServerLink, ReadsTheLinkThatConnectAdminPrints) {
  struct Row {
    const char* text;
    const char* host;
    uint16_t port;
    const char* login;
    std::optional<std::string> password;
  };
  const Row rows[] = {
      {"vantrel://localhost", "localhost", 5500, "", std::nullopt},
      {"vantrel://admin:s3cret@127.0.0.1:5600", "127.0.0.1", 5600, "admin", "s3cret"},
      {"vantrel://ann@example.org/", "example.org", 5500, "ann", std::nullopt},
      {"vantrel://ann:a:b@c@host:1", "host", 1, "ann", "a:b@c"},
      {"host:7", "host", 7, "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto link = ParseServerLink(row.text);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->host, row.host);
    EXPECT_EQ(link->port, row.port);
    EXPECT_EQ(link->login, row.login);
    EXPECT_EQ(link->password, row.password);
  }
}

TEST(ServerLink, RefusesAMissingHostAndABadPort) {
  for (const char* text : {"vantrel://", "vantrel://ann@", "vantrel://host:0",
                           "vantrel://host:70000", "vantrel://host:55x"}) {
    EXPECT_FALSE(ParseServerLink(text)) << text;
  }
}

}  // namespace
}  // namespace vantrel::client
