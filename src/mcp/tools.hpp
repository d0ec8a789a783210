#pragma once

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "mcp/tool_support.hpp"

namespace velto::mcp {

// Tools that only read share the freshly loaded document and answer with compact JSON text
// written straight from it: agents call them far more often than the others.
using ReadingTool = ToolText (*)(const AppConfig& document, const nlohmann::json& arguments);
// Tools that change the document work on their own copy of it and save it back before they
// answer; a failing tool saves nothing.
using ChangingTool = ToolOutcome (*)(AppConfig document, Host& host,
                                     const nlohmann::json& arguments);

ToolText list_projects(const AppConfig& document, const nlohmann::json& arguments);
ToolText get_project(const AppConfig& document, const nlohmann::json& arguments);
ToolOutcome create_project(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome update_project(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome delete_project(AppConfig document, Host& host, const nlohmann::json& arguments);

ToolText list_categories(const AppConfig& document, const nlohmann::json& arguments);
ToolText list_editors(const AppConfig& document, const nlohmann::json& arguments);
ToolOutcome create_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome update_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome delete_category(AppConfig document, Host& host, const nlohmann::json& arguments);
ToolOutcome move_project_to_category(AppConfig document, Host& host,
                                     const nlohmann::json& arguments);

}  // namespace velto::mcp
