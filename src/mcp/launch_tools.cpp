/*
 * Defines two agent tools, one that runs a project's launch command in a terminal and one that
 * opens its folder in an editor, and returns them as a table whose act entries point at the
 * handlers. Both handlers pass the same gates in order: the settings switch, the project lookup,
 * then the choice of preset or editor. The first failure ends the call with its error text. A
 * launch has two further gates before anything starts, the user's own launch history and the
 * writing of the launch record. A successful answer repeats the project's id, name and path, so
 * the agent can see which project was matched.
 */
#include "cli/card_commands.hpp"
#include "config/launch_record.hpp"
#include "launch/editor.hpp"
#include "launch/terminal.hpp"
#include "mcp/tool_schemas.hpp"
#include "mcp/tool_table.hpp"

// Launching from agents runs programs on the user's machine, so each tool first asks whether the
// user allowed it, and a launch runs only what the user has launched from Velto before. The
// preset, terminal and editor are picked as the card's own buttons pick them.
namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr std::string_view kLaunchTurnedOff =
    "Launching from agents is turned off in Velto's settings / 已在 Velto 设置中关闭代理启动";
constexpr std::string_view kNeverLaunchedByUser =
    "The user has not launched this command in this project's folder from Velto yet: the user "
    "must launch it once from Velto first / 用户尚未在 Velto 中于此项目文件夹启动过此命令：须由"
    "用户先在 Velto 中启动一次";
// Answers both a project with no default preset and a preset whose command is blank.
constexpr std::string_view kLaunchCommandEmpty = "Launch command is empty / 启动命令为空";
constexpr std::string_view kEditorNotConfigured = "No editor configured / 未配置编辑器";

// The error text appears in both language halves, since it comes from the launcher and is passed
// on untranslated.
std::string launch_failed(const std::string& error) {
  return "Launch failed: " + error + " / 启动失败: " + error;
}

std::string open_failed(const std::string& error) {
  return "Open failed: " + error + " / 打开失败: " + error;
}

// Joins the names in stored order, so presets Start and Test give "Start, Test". A project without
// presets gives an empty string.
std::string preset_names(const Project& project) {
  std::string names;
  for (const LaunchPreset& preset : project.presets) {
    names += (names.empty() ? "" : ", ") + preset.name;
  }
  return names;
}

// Turns the pick's problem into an error text the agent can act on. The result is a plain pointer
// that owns nothing, so the caller holds on to the project for as long as it uses the preset.
Result<const LaunchPreset*> picked_preset(const Project& project,
                                          const std::optional<std::string>& name) {
  const cli::PresetPick pick = cli::pick_launch_preset(project, name);
  if (!pick.problem) return pick.preset;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a newly added problem. Until it gets a case, it would end in the empty-command answer below.
  switch (*pick.problem) {
    // This case and the next dereference name, so they count on pick_launch_preset reporting them
    // only when a name was given.
    case cli::PresetProblem::NoneNamed:
      return fail("Preset not found: " + *name + " (presets: " + preset_names(project) +
                  ") / 未找到名为 " + *name + " 的 Preset（现有：" + preset_names(project) + "）");
    case cli::PresetProblem::SeveralNamed:
      return fail("Several presets are named " + *name + " / 有多个 Preset 名为 " + *name);
    // Both cases leave no command text to run, so they share the answer after the switch.
    case cli::PresetProblem::NoDefault:
    case cli::PresetProblem::BlankCommand:
      break;
  }
  return fail(std::string(kLaunchCommandEmpty));
}

// The title goes out under the key "name". The keys have to stay in step with
// project_reference_schema, which declares them to clients.
json project_reference(const Project& project) {
  return json{{"id", project.id}, {"name", project.title}, {"path", project.path}};
}

// Nothing outside the process is started until the last step. The checks before it only read,
// apart from the launch record, which is written once all of them have passed.
ToolOutcome launch_project(const AppConfig& document, Host& host, const json& arguments) {
  if (!document.mcp.allow_agent_launch) return fail(std::string(kLaunchTurnedOff));
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail("Project not found");
  const Project& project = document.projects[*index];
  // Without a preset argument this stays empty, and the pick then falls to the project's default
  // command.
  std::optional<std::string> preset_name = filled_argument(arguments, "preset");
  const auto preset = picked_preset(project, preset_name);
  if (!preset) return preset.failure();
  const LaunchPreset& chosen = *preset.value();

  // The question is asked by folder and command text, not by preset id. Renaming a preset
  // therefore keeps the permission, while changing its command or the project's path calls for a
  // new launch by the user. A failure here means the history gave no answer, which is kept apart
  // from a plain "no" and also stops the launch.
  auto launched_before = user_has_launched(host, project.path, chosen.command);
  if (!launched_before) return launched_before.failure();
  if (!launched_before.value()) return fail(std::string(kNeverLaunchedByUser));

  // The window learns of agent launches from the record alone: a launch that cannot be noted
  // there is not made, so that none goes unseen. (A launch that then fails was still tried.)
  if (const Status noted = record_agent_launch(host, project.id, chosen.id); !noted) {
    return fail("Launch refused, as the launch record could not be written: " + noted.error() +
                " / 已拒绝启动，因无法写入启动记录: " + noted.error());
  }
  // Uses the same path and command that were checked above. The document is const here, so neither
  // is altered by this function between check and launch.
  const Status started =
      launch::run_in_terminal(cli::launch_terminal(document), project.path, chosen.command);
  if (!started) return fail(launch_failed(started.error()));
  return json{{"project", project_reference(project)},
              {"preset", {{"command", chosen.command}, {"id", chosen.id}, {"name", chosen.name}}}};
}

// The Host parameter is unnamed because nothing is recorded or looked up for an editor. It stays
// in the signature so that the function fits act just as launch_project does.
ToolOutcome open_project_in_editor(const AppConfig& document, Host&, const json& arguments) {
  if (!document.mcp.allow_agent_launch) return fail(std::string(kLaunchTurnedOff));
  const auto index = find_project(document.projects, arguments);
  if (!index) return fail("Project not found");
  const Project& project = document.projects[*index];
  // A null pointer means that neither the project nor the document yielded an editor, so it is
  // tested before command and args are read.
  const EditorPreset* editor = cli::pick_editor(document, project);
  if (editor == nullptr) return fail(std::string(kEditorNotConfigured));
  const Status opened = launch::open_in_editor(editor->command, editor->args, project.path);
  if (!opened) return fail(open_failed(opened.error()));
  return json{{"editor", {{"id", editor->id}, {"name", editor->name}}},
              {"project", project_reference(project)}};
}

json project_reference_schema() {
  return schema::object(
      {{"id", schema::string()}, {"name", schema::string()}, {"path", schema::string()}});
}

}  // namespace

// Designated initializers must follow the order in which AgentTool declares its members, so a new
// one goes in its declared place. These handlers are set as act, since they need the Host as well
// as the document.
std::vector<AgentTool> launch_tools() {
  return {
      {.name = "launch_project",
       .title = "Launch project",
       .description =
           "Run a Velto project's launch command in a new terminal window in the project folder, "
           "as the card's launch button does: the default command, or the command named by "
           "preset. Identify the project by projectId/id or projectName/name. Works only when "
           "the user has allowed launching from agents in Velto's settings, and only for a "
           "command the user has launched from Velto in that folder before.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."},
                     {"preset", kString,
                      "Optional name of the launch command to run. Defaults to the project's "
                      "default command."}},
       .any_of = kProjectChoice,
       // It runs whatever the user's command does, and each call opens another terminal.
       .hints = {.destructive = true, .idempotent = false, .open_world = true},
       .output_schema = schema::object({{"preset", schema::object({{"command", schema::string()},
                                                                   {"id", schema::string()},
                                                                   {"name", schema::string()}})},
                                        {"project", project_reference_schema()}}),
       .act = launch_project},
      {.name = "open_project_in_editor",
       .title = "Open project in editor",
       .description =
           "Open a Velto project's folder in the project's editor, or in the default editor when "
           "the project has none, as the card's editor button does. Identify the project by "
           "projectId/id or projectName/name. Works only when the user has allowed launching "
           "from agents in Velto's settings.",
       .arguments = {{"id", kString, "Alias of projectId."},
                     {"projectId", kString, "The Velto project id."},
                     {"name", kString, "Alias of projectName."},
                     {"projectName", kString, "The Velto project title."}},
       .any_of = kProjectChoice,
       // Opening a folder in an editor adds a window and changes nothing the user has.
       .hints = {.destructive = false, .idempotent = false, .open_world = true},
       .output_schema = schema::object(
           {{"editor", schema::object({{"id", schema::string()}, {"name", schema::string()}})},
            {"project", project_reference_schema()}}),
       .act = open_project_in_editor},
  };
}

}  // namespace velto::mcp
