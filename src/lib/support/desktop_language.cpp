/*
 * Picks one of two interface languages from the language code that opens a locale name.
 */
#include "support/desktop_language.hpp"

namespace velto {

std::string interface_language_for_locale(std::string_view locale) {
  // Something must end the code after zh: zh_TW matches, zhx does not.
  const bool chinese =
      locale.substr(0, 2) == "zh" && (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' ||
                                      locale[2] == '.' || locale[2] == '@');
  return chinese ? "zh-CN" : "en-US";
}

}  // namespace velto
