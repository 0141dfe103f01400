#include "accounts/admin_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "account_test_support.h"
#include "support/scripted_operator.h"

namespace vantrel {
namespace {

using testing::MakeRecord;

constexpr uint32_t kLoopback = 0x7F000001;

TEST(AdminLink, NamesLoginPasswordAddressAndPort) {
  EXPECT_EQ(HeadAdminLink("admin", "secret", kLoopback, 5500),
            "vantrel://admin:secret@127.0.0.1:5500");
  EXPECT_EQ(HeadAdminLink("admin", "", 0xC0A80A01, 65535), "vantrel://admin@192.168.10.1:65535");
  EXPECT_EQ(HeadAdminLink("a", "", 0, 1), "vantrel://a@0.0.0.0:1");
}

class ConnectAdminTest : public ::testing::Test, public testing::StoreFixture {
 protected:
  ConnectAdminOutcome Connect(const std::string& login, bool handler) {
    std::optional<ConnectAdminOutcome> outcome;
    ConnectAsAdministrator(
        Store(), login, kLoopback, 5500, op_,
        [&](std::string_view link) {
          opened_.emplace_back(link);
          return handler;
        },
        [&](const ConnectAdminOutcome& result) {
          EXPECT_FALSE(outcome) << "done called twice";
          outcome = result;
        });
    EXPECT_TRUE(outcome);
    return outcome.value_or(ConnectAdminOutcome{});
  }

  testing::ScriptedOperator op_;
  std::vector<std::string> opened_;
};

TEST_F(ConnectAdminTest, OpensTheLinkWithThePlainPasswordInUtf8) {
  AccountRecord admin = MakeRecord("r\x8E");  // "ré" in Mac Roman
  admin.scrambled_password = ComplementBytes("pw");
  Store().Create(admin);
  const ConnectAdminOutcome outcome = Connect("r\x8E", true);
  EXPECT_EQ(outcome.result, ConnectAdminResult::kOpened);
  EXPECT_EQ(outcome.link, "vantrel://r\x8E:pw@127.0.0.1:5500");
  EXPECT_EQ(opened_, std::vector<std::string>{"vantrel://r\xC3\xA9:pw@127.0.0.1:5500"});
  EXPECT_TRUE(op_.Shown().empty());
}

TEST_F(ConnectAdminTest, ReportsAMissingHandlerWithTheLink) {
  Store().Create(MakeRecord("admin"));
  const ConnectAdminOutcome outcome = Connect("admin", false);
  EXPECT_EQ(outcome.result, ConnectAdminResult::kNoHandler);
  EXPECT_EQ(outcome.link, "vantrel://admin@127.0.0.1:5500");
}

TEST_F(ConnectAdminTest, OffersToCreateAMissingAccount) {
  op_.ScriptChoice(1);  // Cancel
  EXPECT_EQ(Connect("admin", true).result, ConnectAdminResult::kCancelled);
  EXPECT_EQ(op_.Shown(), std::vector<std::string>{
                             "choose:Create Admin Account:The Admin account \"admin\" does not "
                             "exist. Would you like to create it?"});
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(Store().Exists("admin"));

  op_.ScriptChoice(0);  // Create
  op_.ScriptText("pw");
  op_.ScriptText("pw");
  const ConnectAdminOutcome created = Connect("admin", true);
  EXPECT_EQ(created.result, ConnectAdminResult::kOpened);
  EXPECT_EQ(opened_, std::vector<std::string>{"vantrel://admin:pw@127.0.0.1:5500"});
  EXPECT_EQ(Store().Read("admin").privileges, kFullAdministratorPrivileges);
}

}  // namespace
}  // namespace vantrel
