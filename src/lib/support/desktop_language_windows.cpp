#include <windows.h>

#include "support/desktop_language.hpp"

namespace velto {

std::string desktop_interface_language() {
  // The language the user reads Windows in, not the region's formats.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? "zh-CN" : "en-US";
}

}  // namespace velto
