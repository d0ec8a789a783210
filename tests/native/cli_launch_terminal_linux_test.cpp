// Which terminal `velto run` launches in: the window's choice, also for a hand-edited file whose
// records disagree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/card_commands.hpp"

namespace velto::cli {
namespace {

// The fields are id, shown name, kind and command. Only the last two appear in the TerminalConfig
// that launch_terminal() returns.
const TerminalPreset kSystem{"system", "系统默认终端", "system", ""};
const TerminalPreset kKitty{"kitty", "kitty", "custom", "/usr/bin/kitty"};
const TerminalPreset kFoot{"foot", "foot", "custom", "/usr/bin/foot"};

// The steps are tried in order: the default id, then the terminal equal to the stored record, then
// the first in the list. With {kKitty, kSystem}, no id and a record for /bin/xterm, the first two
// find nothing and kitty is launched. The stored record itself decides only when the list is
// empty.
TEST(LaunchTerminal, IsTheDefaultAsTheWindowChoosesIt) {
  const struct {
    const char* name;
    std::vector<TerminalPreset> terminals;
    std::optional<std::string> default_id;
    // `stored` is the document's own record, which may contradict the list; `launched` is the
    // answer expected.
    TerminalConfig stored;
    TerminalConfig launched;
  } cases[] = {
      {"the default by id, whatever the stored record says",
       {kSystem, kKitty},
       "kitty",
       {"system", ""},
       {"custom", "/usr/bin/kitty"}},
      {"an unknown id: the terminal matching the record",
       {kSystem, kKitty, kFoot},
       "gone",
       {"custom", "/usr/bin/foot"},
       {"custom", "/usr/bin/foot"}},
      {"no id and no match: the first",
       {kKitty, kSystem},
       std::nullopt,
       {"custom", "/bin/xterm"},
       {"custom", "/usr/bin/kitty"}},
      {"no terminals: the system terminal", {}, "kitty", {"system", ""}, {"system", ""}},
      {"no terminals and a custom record: that program, kept from older files",
       {},
       std::nullopt,
       {"custom", "/opt/term"},
       {"custom", "/opt/term"}},
      {"no terminals, a custom record, the system terminal named",
       {},
       "system",
       {"custom", "/opt/term"},
       {"system", ""}},
      {"no terminals and a blank custom record: the system terminal",
       {},
       std::nullopt,
       {"custom", "  "},
       {"system", ""}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure, since the compared values alone do not say which row they came
    // from.
    SCOPED_TRACE(c.name);
    AppConfig config;
    config.terminals = c.terminals;
    config.default_terminal_id = c.default_id;
    config.terminal = c.stored;
    EXPECT_EQ(launch_terminal(config), c.launched);
  }
}

}  // namespace
}  // namespace velto::cli
