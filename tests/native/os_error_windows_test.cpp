// Windows errors as Velto words them: the system's text, then the Win32 error as a positive
// number, also when it comes wrapped in an HRESULT; other HRESULTs in hexadecimal.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "support/os_error.hpp"
#include "support/utf8.hpp"

namespace velto {
namespace {

std::string system_error_text(long value) {
  return os_error_text(std::error_code(static_cast<int>(value), std::system_category()));
}

TEST(WindowsErrorText, NumbersArePositiveAndTextsAreTheSystems) {
  struct Case {
    long value;
    std::string number;
  };
  const std::vector<Case> cases = {
      {ERROR_FILE_NOT_FOUND, "(os error 2)"},
      {ERROR_ACCESS_DENIED, "(os error 5)"},
      {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "(os error 5)"},
      {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "(os error 193)"},
      {E_FAIL, "(os error 0x80004005)"},
      {E_NOINTERFACE, "(os error 0x80004002)"},
      {static_cast<long>(0x8badf00dUL), "(os error 0x8BADF00D)"},
  };
  for (const Case& c : cases) {
    const std::string text = system_error_text(c.value);
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.ends_with(" " + c.number));
    const std::string message = text.substr(0, text.size() - c.number.size() - 1);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
    EXPECT_TRUE(is_valid_utf8(message));
  }
  // A Win32 error in an HRESULT reads as the error itself.
  EXPECT_EQ(system_error_text(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)),
            system_error_text(ERROR_ACCESS_DENIED));
  EXPECT_EQ(system_error_text(static_cast<long>(0x8badf00dUL)),
            "Unknown error (os error 0x8BADF00D)");
  // errno values keep the C runtime's words.
  EXPECT_EQ(os_error_text(EINVAL), "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace velto
