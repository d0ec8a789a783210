#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/invoke.hpp"
#include "host.hpp"
#include "mcp/state.hpp"

namespace {

constexpr std::string_view kUsage =
    "Velto " VELTO_VERSION
    " - a launcher for local software projects\n"
    "\n"
    "Usage:\n"
    "  velto                          open the Velto window\n"
    "  velto invoke NAME [JSON-ARGS]  run one command and print its JSON result\n"
    "  velto --help                   show this text\n"
    "  velto --version                print the version\n"
    "\n"
    "Commands for invoke: load_config, save_config, export_config, import_config,\n"
    "open_in_editor, run_in_terminal, filter_dirs, list_installed_font_families,\n"
    "get_mcp_status, set_window_background_color. JSON-ARGS is an object of named\n"
    "arguments, e.g. velto invoke filter_dirs '{\"paths\":[\"/tmp\"]}'.\n";

int usage_error(std::string_view message) {
  std::cerr << "velto: " << message << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "velto: this build has no window yet; use `velto invoke`\n";
    return 1;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::cout << VELTO_VERSION << '\n';
    return 0;
  }
  if (args[0] == "invoke") {
    if (args.size() < 2 || args.size() > 3)
      return usage_error("invoke takes NAME and optional JSON-ARGS");
    velto::WindowlessHost host;
    velto::mcp::SharedMcpState mcp_state;
    velto::CommandContext context{host, mcp_state};
    const std::optional<std::string_view> arguments =
        args.size() == 3 ? std::optional(args[2]) : std::nullopt;
    return velto::invoke_command(context, args[1], arguments, std::cout, std::cerr);
  }
  return usage_error("unknown option " + std::string(args[0]));
}
