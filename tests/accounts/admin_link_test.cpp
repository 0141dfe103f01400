#include "accounts/admin_link.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(AdminLink, NamesLoginPasswordAddressAndPort) {
  EXPECT_EQ(HeadAdminLink("admin", "secret", 0x7F000001, 5500),
            "vantrel://admin:secret@127.0.0.1:5500");
  EXPECT_EQ(HeadAdminLink("admin", "", 0xC0A80A01, 65535), "vantrel://admin@192.168.10.1:65535");
  EXPECT_EQ(HeadAdminLink("a", "", 0, 1), "vantrel://a@0.0.0.0:1");
}

}  // namespace
}  // namespace vantrel
