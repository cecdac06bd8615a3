#include "net/ipv4.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(Ipv4Text, ReadsDottedQuads) {
  const struct {
    std::u16string text;
    bool ok;
    Ipv4 address;
  } cases[] = {
      {u"10.0.0.1", true, Ipv4::Of(10, 0, 0, 1)},
      {u" \t10.0.0.1\r\n", true, Ipv4::Of(10, 0, 0, 1)},
      {u"255.255.255.255", true, kAllOnes},
      {u"192.168.1.256", false, {}},
      {u"1.2.3", false, {}},
      {u"1.2.3.", false, {}},
      {u"1..2.3", false, {}},
      {u"1.2.3.4x", false, {}},
      {u"1.2.3.4.5", false, {}},
      {u"99999999999.1.1.1", false, {}},
      {u"", false, {}},
  };
  for (const auto& c : cases) {
    base::Result<Ipv4> address = ParseIpv4(c.text);
    EXPECT_EQ(address.ok(), c.ok);
    if (c.ok && address) EXPECT_EQ(*address, c.address);
  }
}

}  // namespace
}  // namespace net
