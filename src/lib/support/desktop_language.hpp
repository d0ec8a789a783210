#pragma once

#include <string>
#include <string_view>

namespace velto {

// The interface language a first start shows, "zh-CN" or "en-US": Chinese for any Chinese
// desktop (the interface has one Chinese table, so Taiwan and Hong Kong get it too), English for
// every other. On Linux the locale in LC_ALL, then LC_MESSAGES, then LANG, the first one set;
// on Windows the user's interface language.
std::string desktop_interface_language();

// A POSIX locale name ("zh_TW.UTF-8", "en_GB", "C") as an interface language, as above.
std::string interface_language_for_locale(std::string_view locale);

}  // namespace velto
