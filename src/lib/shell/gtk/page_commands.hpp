#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "mcp/state.hpp"
#include "shell/gtk/desktop_host.hpp"
#include "shell/page_bridge.hpp"

namespace velto::shell {

class ShellWindow;

// Runs the command a message names ("command", with "args") from the command table for the page
// in `window`. Most answer at once on the main loop; those that block run on a worker thread and
// answer on the main loop when done.
void run_page_command(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                      ShellWindow& window, const nlohmann::json& message,
                      std::shared_ptr<PageReply> reply);

}  // namespace velto::shell
