#pragma once

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "mcp/tool_support.hpp"

namespace velto::mcp {

// Each tool works on its own copy of the freshly loaded document; the ones that change it save
// it back before they answer, and a failing tool saves nothing.
using Tool = ToolOutcome (*)(AppConfig document, Host& host, const nlohmann::json& arguments);

ToolOutcome list_projects(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome get_project(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome create_project(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome update_project(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome delete_project(AppConfig document, Host& host, const nlohmann::json& arguments);

ToolOutcome list_categories(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome list_editors(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome create_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome update_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome delete_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome move_project_to_category(AppConfig document, Host& host,
                                     const nlohmann::json& arguments);

}  // namespace velto::mcp
