/*
 * Reports the Git state of a project's folder and searches a folder for repositories, both without
 * changing the document. The Git work is done by the repos functions; the handlers check the
 * arguments, tell the kinds of failure apart and add what the document knows. For a single project
 * that is its id, name and path, and for a search it is the id of the card that already has each
 * path. Both return the JSON as text.
 */
#include <chrono>
#include <cmath>

#include "mcp/tool_schemas.hpp"
#include "mcp/tool_table.hpp"
#include "repos/discovery.hpp"
#include "repos/repository_state.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

// The server answers one request at a time, so a scan may not hold it for long.
constexpr std::chrono::seconds kScanTime{10};
// The highest depth an agent may ask for. It is also quoted in the error text and, as a plain 64,
// in the tool's argument description, which has to be changed along with it.
constexpr int kDeepestScan = 64;

ToolText get_repository_state(const AppConfig& document, const json& arguments) {
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail("Project not found");
  const Project& project = document.projects[*index];
  // A build without Git support gets its own answer, so that an agent does not take the fault to
  // be in the folder.
  if (!repos::repository_states_available()) {
    return fail("Repository states are not available in this build of Velto.");
  }
  // The result has two layers. An empty outer value means the folder is not the top of a working
  // tree, while a failed inner one means that a repository is there but could not be read.
  const auto state = repos::read_repository_state(project.path);
  if (!state)
    return fail("The project folder is not the top of a Git working tree: " + project.path);
  if (!*state) return fail("The repository cannot be read: " + state->error());
  return json::object(
             {{"project", {{"id", project.id}, {"name", project.title}, {"path", project.path}}},
              {"repository", repos::state_json(*state)}})
      .dump();
}

// An agent's folder and depth go in, and a list of repositories marked with their cards comes out.
// Bad arguments are refused before the disk is searched.
ToolText discover_projects(const AppConfig& document, const json& arguments) {
  const auto folder = filled_argument(arguments, "folder");
  if (!folder) return fail("Folder is required. Ask the user which folder to search.");
  repos::DiscoveryOptions options;
  // A null depth counts as not given, and the default of DiscoveryOptions then stays in force.
  if (const json* depth = argument(arguments, "depth"); depth != nullptr && !depth->is_null()) {
    // The type is tested first, since get<double> throws on a value that is no number. Reading as
    // double lets 3.0 pass as 3, while 2.5, -1 and 65 are refused. After these tests the cast to
    // int below is exact.
    if (!depth->is_number() || depth->get<double>() < 0 || depth->get<double>() > kDeepestScan ||
        std::floor(depth->get<double>()) != depth->get<double>()) {
      return fail("depth must be a whole number from 0 to " + std::to_string(kDeepestScan) + ".");
    }
    options.depth = static_cast<int>(depth->get<double>());
  }
  // The steady clock keeps the limit at ten seconds even if the system time is changed during the
  // scan.
  options.deadline = std::chrono::steady_clock::now() + kScanTime;
  auto found = repos::discover_repositories(expand_home(*folder), options);
  if (!found) return fail(found.error());
  json answer = repos::discovery_json(found.value());
  // Which of them are cards already, so that an agent registers only the others.
  for (json& repository : answer["repositories"]) {
    const Project* card = find_project_by_path(document.projects,
                                               repository["path"].get<std::string>(), std::nullopt);
    // The member is written even when there is no card, so each entry has the same shape and null
    // plainly means "not registered". Both branches are wrapped in json because the conditional
    // operator needs a common type.
    repository["projectId"] = card != nullptr ? json(card->id) : json(nullptr);
  }
  return answer.dump();
}

// Describes what state_json returns, so the two must change together. The branch, ahead and behind
// may be null, unlike the other members.
json repository_state_schema() {
  return schema::object({{"branch", schema::nullable_string()},
                         {"detached", schema::boolean()},
                         {"changed", schema::count()},
                         {"changedCapped", schema::boolean()},
                         {"ahead", schema::nullable_count()},
                         {"behind", schema::nullable_count()}});
}

// Includes projectId, which discover_projects adds itself after discovery_json has built the rest.
json discovery_schema() {
  return schema::object({{"repositories", schema::array_of(schema::object(
                                              {{"path", schema::string()},
                                               {"name", schema::string()},
                                               {"branch", schema::nullable_string()},
                                               {"projectId", schema::nullable_string()}}))},
                         {"truncated", schema::boolean()}});
}

}  // namespace

// Both tools are set as read. The search takes a folder instead of a project, so it requires
// "folder" where the state tool asks for one of the ways to name a project.
std::vector<AgentTool> repository_tools() {
  return {
      {.name = "get_repository_state",
       .title = "Get repository state",
       .description = "Get the Git state of a Velto project's folder by projectId or projectName: "
                      "branch (or the short commit when detached), the number of uncommitted "
                      "changed files, and commits ahead of and behind the upstream.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .any_of = kProjectChoice,
       .hints = kReadsDocument,
       .output_schema = schema::object({{"project", schema::object({{"id", schema::string()},
                                                                    {"name", schema::string()},
                                                                    {"path", schema::string()}})},
                                        {"repository", repository_state_schema()}}),
       .read = get_repository_state},
      {.name = "discover_projects",
       .title = "Discover projects",
       .description = "Find the Git repositories under a local folder (up to 4 levels deep by "
                      "default), with each one's branch and the id of the Velto project that "
                      "already has its path, if any. Register new ones with create_project.",
       .arguments = {{"folder", kString, "Local folder to search. Supports ~/path."},
                     {"depth", kInteger, "Optional number of folder levels to search, 0 to 64."}},
       .required = {"folder"},
       .hints = kReadsDocument,
       .output_schema = discovery_schema(),
       .read = discover_projects},
  };
}

}  // namespace velto::mcp
