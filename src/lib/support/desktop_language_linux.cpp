#include "support/desktop_language.hpp"
#include "support/environment.hpp"

namespace velto {

std::string desktop_interface_language() {
  // The order the C library consults for messages; an empty variable counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto locale = environment_text(variable);
    if (locale && !locale->empty()) return interface_language_for_locale(*locale);
  }
  return interface_language_for_locale("C");
}

}  // namespace velto
