/*
 * Chooses one mode of the program from the first argument and returns that mode's result as the
 * exit status. main copies the command line into strings, looks at them through views, and tests
 * the modes one after another; each branch returns, so at most one mode runs. The window and
 * search modes get the original argc and argv, while the others get only the arguments they need,
 * with a windowless host where they act on commands or cards. A wrong argument count, where a mode
 * checks it, ends in the usage text on standard error and status 2.
 */
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/card_commands.hpp"
#include "commands/invoke.hpp"
#include "desktop_loader.hpp"
#include "host.hpp"
#include "mcp/headless.hpp"
#include "mcp/state.hpp"
#include "mcp/stdio.hpp"
#include "support/environment.hpp"

namespace {

// VELTO_VERSION has to be a string literal macro, because it is joined to its neighbours at
// compile time.
constexpr std::string_view kUsage =
    "Velto " VELTO_VERSION
    " - a launcher for local software projects\n"
    "\n"
    "Usage:\n"
    "  velto                          open the Velto window, or bring the open one to the\n"
    "                                 front\n"
    "  velto --palette                the same, with the launch palette open\n"
    "  velto --check-window           check that the window works here: open it hidden,\n"
    "                                 round-trip its bridge, print one line per step\n"
    "  velto --search-provider        serve the desktop's search (GNOME Shell, KRunner) on\n"
    "                                 the session bus; the bus starts it when needed\n"
    "  velto invoke NAME [JSON-ARGS]  run one command and print its JSON result\n"
    "  velto --headless [--port N]    run only the agent server and print its URL; it serves\n"
    "                                 on 52501 (else 52502), or on port N (0: any free port)\n"
    "  velto mcp                      serve agents over standard input/output, one JSON-RPC\n"
    "                                 message per line, until the input ends\n"
    "  velto run CARD [PRESET]        run the card's default preset, or the preset named\n"
    "                                 PRESET, in the default terminal\n"
    "  velto open CARD                open the card's folder in its editor\n"
    "  velto list [--json]            list the cards: id, title, category, folder; --json\n"
    "                                 prints them as a JSON array\n"
    "  velto --help                   show this text\n"
    "  velto --version                print the version\n"
    "\n"
    "Commands for invoke: load_config, load_config_with_revision, save_config,\n"
    "export_config, import_config, open_in_editor, run_in_terminal, filter_dirs,\n"
    "list_installed_font_families, get_mcp_status, set_window_background_color.\n"
    "JSON-ARGS is an object of named arguments, e.g.\n"
    "velto invoke filter_dirs '{\"paths\":[\"/tmp\"]}'.\n"
    "\n"
    "CARD is a card's id, its title (ASCII letters in any case) or its folder (~/, . and\n"
    "relative folders are resolved; the folder need not exist).\n";

// Writes to standard error so that standard output holds nothing but results; --help prints the
// same text to standard output and returns 0.
int usage_error(std::string_view message) {
  std::cerr << "velto: " << message << "\n\n" << kUsage;
  return 2;
}

// The whole text must be a decimal number that fits 16 bits: "0" and "65535" pass, while "", "-1",
// "80x" and "65536" give nullopt. from_chars stops at the first character it can't use, hence the
// check that it reached the end.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

// args[0] is "--headless" itself, so a port makes three arguments; "--headless --port" without a
// number has two and is refused by the second check.
int headless(const std::vector<std::string_view>& args) {
  std::vector<std::uint16_t> ports = {velto::mcp::kFirstPort, velto::mcp::kSecondPort};
  if (args.size() == 3 && args[1] == "--port") {
    const auto port = parse_port(args[2]);
    if (!port) return usage_error("--port takes a number from 0 to 65535");
    // The given port replaces both defaults, so neither of them is tried in its place.
    ports = {*port};
  } else if (args.size() != 1) {
    return usage_error("--headless takes only --port N");
  }
  return velto::mcp::run_headless(ports, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Output and input as bytes, as on Linux: text mode would turn each line end of the JSON that
  // `invoke` and `mcp` write into CR LF, and read a Ctrl+Z in an agent's message as the end.
  for (FILE* stream : {stdin, stdout, stderr})
    _setmode(_fileno(stream), _O_BINARY);
#endif
  const std::vector<std::string> arguments = velto::program_arguments(argc, argv);
  // These views point into `arguments`, which must stay unchanged and alive for as long as `args`
  // is used.
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  // The flag passed on is true only for --automation: with no arguments at all, args.empty() makes
  // it false.
  if (args.empty() || args[0] == "--automation") {
    return velto::run_desktop_module(argc, argv, !args.empty());
  }
#ifndef _WIN32
  // On Windows this branch is not compiled, so --search-provider ends in the unknown option
  // message there.
  if (args[0] == "--search-provider") {
    if (args.size() != 1) return usage_error("--search-provider takes no arguments");
    return velto::run_search_provider_module(argc, argv);
  }
#endif
  if (args[0] == "--palette") {
    if (args.size() != 1) return usage_error("--palette takes no arguments");
    // This call is the same as the one for --check-window; what tells the two apart for the module
    // is argv.
    return velto::run_desktop_module(argc, argv, false);
  }
  if (args[0] == "--check-window") {
    if (args.size() != 1) return usage_error("--check-window takes no arguments");
    return velto::run_desktop_module(argc, argv, false);
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::cout << VELTO_VERSION << '\n';
    return 0;
  }
  if (args[0] == "--headless") return headless(args);
  if (args[0] == "mcp") {
    if (args.size() != 1) return usage_error("mcp takes no arguments");
    velto::WindowlessHost host;
    // Standard output belongs to the protocol here, so this branch must not print anything of its
    // own to it.
    velto::mcp::serve_stdio(host, std::cin, std::cout);
    return 0;
  }
  if (args[0] == "invoke") {
    // The JSON has to arrive as one argument: if the shell splits it at spaces into several, the
    // count passes three and the call is refused.
    if (args.size() < 2 || args.size() > 3)
      return usage_error("invoke takes NAME and optional JSON-ARGS");
    velto::WindowlessHost host;
    velto::mcp::SharedMcpState mcp_state;
    velto::CommandContext context{host, mcp_state};
    // This `arguments` hides the vector of the same name, which still owns the text that args[2]
    // views. Without JSON-ARGS it is nullopt, which is distinct from an empty string.
    const std::optional<std::string_view> arguments =
        args.size() == 3 ? std::optional(args[2]) : std::nullopt;
    return velto::invoke_command(context, args[1], arguments, std::cout, std::cerr);
  }
  if (args[0] == "run") {
    if (args.size() < 2 || args.size() > 3) {
      return usage_error("run takes CARD and optional PRESET");
    }
    const std::optional<std::string_view> preset =
        args.size() == 3 ? std::optional(args[2]) : std::nullopt;
    return velto::cli::run_card(velto::WindowlessHost(), args[1], preset, std::cerr);
  }
  if (args[0] == "open") {
    if (args.size() != 2) return usage_error("open takes CARD");
    return velto::cli::open_card(velto::WindowlessHost(), args[1], std::cerr);
  }
  if (args[0] == "list") {
    if (args.size() > 2 || (args.size() == 2 && args[1] != "--json")) {
      return usage_error("list takes only --json");
    }
    const auto format =
        args.size() == 2 ? velto::cli::ListFormat::Json : velto::cli::ListFormat::Table;
    return velto::cli::list_cards(velto::WindowlessHost(), format, std::cout, std::cerr);
  }
  // Reached by any first word that no branch above took, including a mistyped command without
  // dashes.
  return usage_error("unknown option " + std::string(args[0]));
}
