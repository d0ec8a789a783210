// Which addresses the opener hands to the system: web, mail and phone links only, with the
// scheme read strictly from the first character on.
#include <gtest/gtest.h>

#include <string>

#include "launch/openable_address.hpp"

namespace velto::launch {
namespace {

// The scheme decides: "HtTp" passes because case does not matter, and "https:" passes with nothing
// after its colon, while "https" without the colon is refused.
TEST(OpenableAddress, OnlyWebMailAndPhoneSchemesPass) {
  const std::string openable[] = {
      "https://example.com/docs?a=1&b=2",
      "http://localhost:5173/",
      "HTTPS://EXAMPLE.COM",
      "HtTp://example.com",
      "mailto:someone@example.com?subject=Velto",
      "MAILTO:someone@example.com",
      "tel:+86-10-1234-5678",
      "https://例子.测试/路径 with blanks",
      "https:",
  };
  for (const std::string& address : openable) {
    const Status checked = check_openable_address(address);
    // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
    // successful status.
    EXPECT_TRUE(checked.ok()) << address << ": " << checked.error();
  }

  // Most of these differ from an accepted address by one detail, such as a leading blank or a
  // longer scheme. The last one needs its explicit length of 20 (5 letters, the NUL, 14 more
  // characters); without it the string would end at "https" and repeat an earlier case.
  const std::string refused[] = {
      "file:///etc/passwd",
      "FILE:///etc/passwd",
      "javascript:alert(1)",
      "JavaScript:alert(1)",
      "data:text/html,<script>alert(1)</script>",
      "vscode://file/home/me/project",
      "smb://server/share",
      "ftp://example.com/file",
      "https+evil://example.com",
      "http.s://example.com",
      "/etc/passwd",
      "~/projects",
      "example.com",
      "https//example.com",
      "",
      " https://example.com",
      "\thttps://example.com",
      "\u3000https://example.com",
      "1http://example.com",
      "-https://example.com",
      ":https://example.com",
      "ht tp://example.com",
      "https",
      "telnet://example.com",
      "mail:someone@example.com",
      std::string("https\0://example.com", 20),
  };
  for (const std::string& address : refused) {
    const Status checked = check_openable_address(address);
    // This must stop the test, since the next line reads an error that an accepted address does
    // not have.
    ASSERT_FALSE(checked.ok()) << address;
    EXPECT_EQ(checked.error(), "无法打开链接: 只能打开 http、https、mailto 或 tel 地址");
  }
}

}  // namespace
}  // namespace velto::launch
