/*
 * Connects command names with the code that serves them: JSON arguments come in, JSON text or a
 * failure goes out. CommandTable::call finds the entry, makes sure the arguments are an object and
 * runs it. Entries made with typed_command receive converted values, while save_config and
 * discover_projects read their own because some of their arguments are optional. The table is
 * built once and then only read; what changes lies behind the CommandContext and in the shared
 * scan registry, through which one command can stop another.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <cstdio>

#include "config/launch_record.hpp"
#include "config/store.hpp"
#include "fonts/font_families.hpp"
#include "json/writer.hpp"
#include "launch/editor.hpp"
#include "launch/terminal.hpp"
#include "mcp/program_config.hpp"
#include "repos/discovery.hpp"
#include "repos/repository_state.hpp"
#include "repos/state_cache.hpp"

namespace velto {
namespace bridge {

std::string missing_argument(std::string_view command, std::string_view argument) {
  return "命令 " + std::string(command) + " 缺少参数 " + std::string(argument);
}

std::string invalid_argument(std::string_view command, std::string_view argument,
                             std::string_view reason) {
  return "命令 " + std::string(command) + " 的参数 " + std::string(argument) +
         " 无效: " + std::string(reason);
}

namespace {

// The document goes out as its own compact JSON, with no wrapper around it; revised_result is the
// form that adds a revision.
CommandResult document_result(const Result<AppConfig>& config) {
  if (!config) return config.failure();
  return JsonText{document_compact_text(config.value())};
}

// For commands with nothing to report: success is a JSON null, so the caller still gets valid
// JSON.
CommandResult null_result(const Status& status) {
  if (!status) return status.failure();
  return null_text();
}

CommandResult revised_result(const Result<RevisedDocument>& revised) {
  if (!revised) return revised.failure();
  // The document is already JSON text and is inserted as it is; the revision is a plain string and
  // goes through the writer for its quotes and escapes.
  return JsonText{R"({"config":)" + document_compact_text(revised.value().config) +
                  R"(,"revision":)" + json::write_compact(revised.value().revision) + "}"};
}

// An optional argument: absent and null leave `out` as it is.
template <class T>
Status read_optional_argument(std::string_view command, std::string_view argument,
                              const nlohmann::json& arguments, T& out) {
  const auto found = arguments.find(std::string(argument));
  // Returns success without touching out, so the caller's initial value serves as the default. A
  // value that is present but of the wrong type is still an error from read_argument.
  if (found == arguments.end() || found->is_null()) return {};
  return read_argument(command, argument, arguments, out);
}

// Without a revision the document replaces the file whole, as scripts expect; with the revision
// of the document the edit started from, it is merged with what changed in the file since.
CommandResult save_config_command(CommandContext& context, const nlohmann::json& arguments) {
  constexpr std::string_view name = "save_config";
  AppConfig config;
  std::string revision;
  // The braces run both reads, in order, before the loop looks at either; the first failure is the
  // one reported.
  for (Status read : {read_argument(name, "config", arguments, config),
                      read_optional_argument(name, "revision", arguments, revision)}) {
    if (!read) return read.failure();
  }
  // contains comes first because reading a missing key from a const JSON object is undefined. An
  // empty string counts as a revision and takes the merge path; only an absent or null one
  // replaces the file.
  if (!arguments.contains("revision") || arguments["revision"].is_null()) {
    return null_result(save_config(context.host, config));
  }
  return revised_result(save_config_merged(context.host, config, revision));
}

CommandResult discover_projects(CommandContext& context, const nlohmann::json& arguments) {
  constexpr std::string_view name = "discover_projects";
  std::string folder;
  // Kept as a double, as a JSON number may have a fraction, which the check below can then refuse
  // instead of cutting it off.
  double depth = repos::kDefaultDiscoveryDepth;
  std::string scan_id;
  for (Status read : {read_argument(name, "folder", arguments, folder),
                      read_optional_argument(name, "depth", arguments, depth),
                      read_optional_argument(name, "scanId", arguments, scan_id)}) {
    if (!read) return read.failure();
  }
  // Written as a negated range so that NaN fails too. The range is tested before the cast, since
  // converting a double that does not fit an int is undefined. 2.5 is within range but casts to 2,
  // differs, and is refused.
  if (!(depth >= 0 && depth <= 64) || depth != static_cast<int>(depth)) {
    return fail(invalid_argument(name, "depth", "expected a whole number from 0 to 64"));
  }
  repos::DiscoveryOptions options;
  options.depth = static_cast<int>(depth);
  // Shares ownership of the flag. options holds only a raw pointer to it, so this has to live
  // until the scan has returned.
  std::shared_ptr<std::atomic<bool>> cancelled;
  // Without a scan id the scan runs unregistered: it reports no progress and cannot be cancelled.
  if (!scan_id.empty()) {
    cancelled = repos::ScanRegistry::shared().start(scan_id);
    options.cancelled = cancelled.get();
    // Holds references to the context and the local scan_id, so it is only valid during this call.
    options.progress = [&context, &scan_id](const repos::DiscoveryProgress& progress) {
      context.host.emit(kDiscoverProgressEvent, {{"scanId", scan_id},
                                                 {"folders", progress.folders},
                                                 {"repositories", progress.repositories}});
    };
  }
  auto found = repos::discover_repositories(folder, options);
  // Done before the result is checked, so that a failed scan leaves the registry as well.
  if (!scan_id.empty()) repos::ScanRegistry::shared().finish(scan_id);
  if (!found) return found.failure();
  return JsonText{json::write_compact(repos::discovery_json(found.value()))};
}

void add_repository_commands(std::vector<Command>& commands) {
  using StringList = std::vector<std::string>;
  // A scan of a large tree takes seconds; the window answers when it is done.
  commands.push_back(
      Command{"discover_projects", {"folder", "depth", "scanId"}, true, discover_projects});
  commands.push_back(typed_command<std::string>("cancel_discovery", {"scanId"},
                                                [](CommandContext&, const std::string& scan_id) {
                                                  // Reaches a running scan through the registry, by
                                                  // the id given to discover_projects. Unlike the
                                                  // scan, this command is not marked for a worker.
                                                  repos::ScanRegistry::shared().cancel(scan_id);
                                                  return null_text();
                                                }));
  Command states = typed_command<StringList>(
      "repository_states", {"paths"},
      [](CommandContext& context, const StringList& paths) -> CommandResult {
        const auto read = repos::read_repository_states(paths);
        // Only a cache: the answer stands whether or not it could be kept.
        if (const auto folder = context.host.cache_folder(); folder) {
          if (Status kept = repos::keep_states(*folder, read); !kept) {
            std::fprintf(stderr, "velto: the repository states were not kept: %s\n",
                         kept.error().c_str());
          }
        }
        return JsonText{json::write_compact(repos::states_json(read))};
      });
  // Set before the move on the next line; afterwards states no longer holds the command.
  states.runs_on_worker = true;
  commands.push_back(std::move(states));
  // Answers at once from the last read's states, touching no repository: what a window shows
  // until its own read answers.
  commands.push_back(typed_command<StringList>(
      "cached_repository_states", {"paths"},
      [](CommandContext& context, const StringList& paths) -> CommandResult {
        const auto folder = context.host.cache_folder();
        // Without a cache folder the answer keeps its usual shape, only with no states in it.
        if (!folder) return JsonText{R"({"states":{}})"};
        return JsonText{
            json::write_compact(repos::states_json(repos::kept_states(*folder, paths)))};
      }));
}

// Builds the full list, one entry per command, with the argument names in the order in which the
// typed handlers take their parameters. Changing one order without the other would hand values to
// the wrong parameters. Commands that may wait on a lock, a process or a slow disk set
// runs_on_worker.
std::vector<Command> standard_commands() {
  using StringList = std::vector<std::string>;
  std::vector<Command> commands;
  commands.push_back(typed_command<>("load_config", {}, [](CommandContext& context) {
    return document_result(load_config_for_interface(context.host));
  }));
  commands.push_back(typed_command<>("load_config_with_revision", {}, [](CommandContext& context) {
    return revised_result(load_config_with_revision(context.host));
  }));
  // Every command below that writes the document may wait for another process's lock on it, so
  // the window runs them off its main loop.
  commands.push_back(Command{"save_config", {"config", "revision"}, true, save_config_command});
  Command save_if_unchanged = typed_command<AppConfig, std::string>(
      "save_config_if_unchanged", {"config", "revision"},
      [](CommandContext& context, const AppConfig& config,
         const std::string& revision) -> CommandResult {
        // A file that changed meanwhile is not a failure: the answer is {"saved":false} and the
        // caller decides what to do. Only a real error takes the failure path.
        auto saved = save_config_if_unchanged(context.host, config, revision);
        if (!saved) return saved.failure();
        return JsonText{saved.value() ? R"({"saved":true})" : R"({"saved":false})"};
      });
  save_if_unchanged.runs_on_worker = true;
  commands.push_back(std::move(save_if_unchanged));
  Command stamp = typed_command<std::string>(
      "mark_project_opened", {"projectId"},
      [](CommandContext& context, const std::string& project_id) -> CommandResult {
        auto stamp = mark_project_opened(context.host, project_id);
        if (!stamp) return stamp.failure();
        // The stamp is a number and needs no quoting, so it is joined in directly.
        return JsonText{R"({"lastOpenedAt":)" + std::to_string(stamp.value()) + "}"};
      });
  stamp.runs_on_worker = true;
  commands.push_back(std::move(stamp));
  commands.push_back(typed_command<std::string>(
      "export_config", {"targetPath"}, [](CommandContext& context, const std::string& target) {
        return null_result(export_config(context.host, target));
      }));
  // Answers with the document after the import, which spares the caller a separate load_config.
  Command import = typed_command<std::string>(
      "import_config", {"sourcePath"}, [](CommandContext& context, const std::string& source) {
        return document_result(import_config(context.host, source));
      });
  import.runs_on_worker = true;
  commands.push_back(std::move(import));
  commands.push_back(typed_command<std::string, StringList, std::string>(
      "open_in_editor", {"command", "args", "path"},
      [](CommandContext&, const std::string& command, const StringList& args,
         const std::string& path) {
        return null_result(launch::open_in_editor(command, args, path));
      }));
  Command terminal = typed_command<TerminalConfig, std::string, std::string>(
      "run_in_terminal", {"terminal", "dir", "command"},
      [](CommandContext& context, const TerminalConfig& terminal, const std::string& dir,
         const std::string& command) {
        // The status is kept because two things depend on it: whether the launch is recorded, and
        // the answer. A failed launch is not recorded, so agents cannot repeat it.
        const Status started = launch::run_in_terminal(terminal, dir, command);
        // Only the page launches through this command, on the user's press: agents may repeat
        // what it ran. A record that cannot be written does not undo the launch.
        if (started) (void)record_user_launch(context.host, dir, command);
        return null_result(started);
      });
  // The launcher watches a terminal's first half second to tell a failure from a launch.
  terminal.runs_on_worker = true;
  commands.push_back(std::move(terminal));
  commands.push_back(typed_command<StringList>(
      "filter_dirs", {"paths"}, [](CommandContext&, const StringList& paths) -> CommandResult {
        return compact_text(filter_dirs(paths));
      }));
  Command fonts =
      typed_command<>("list_installed_font_families", {}, [](CommandContext&) -> CommandResult {
        auto families = list_installed_font_families();
        if (!families) return families.failure();
        return compact_text(families.value());
      });
  fonts.runs_on_worker = true;
  commands.push_back(std::move(fonts));
  add_repository_commands(commands);
  commands.push_back(
      typed_command<>("get_mcp_status", {}, [](CommandContext& context) -> CommandResult {
        // Works on a snapshot, so the text describes one moment of the state.
        return JsonText{mcp::mcp_state_text(context.mcp_state.snapshot())};
      }));
  Command program_config =
      typed_command<>("get_mcp_stdio_config", {}, [](CommandContext&) -> CommandResult {
        return JsonText{mcp::mcp_program_client_config_text(mcp::velto_command_for_agents())};
      });
  // The PATH lookup may touch a network folder that keeps the caller waiting.
  program_config.runs_on_worker = true;
  commands.push_back(std::move(program_config));
  commands.push_back(typed_command<double, double, double, double>(
      "set_window_background_color", {"red", "green", "blue", "alpha"},
      [](CommandContext& context, double red, double green, double blue,
         double alpha) -> CommandResult {
        context.host.set_window_background(red, green, blue, alpha);
        return null_text();
      }));
  return commands;
}

}  // namespace
}  // namespace bridge

// The local static is built on the first call, once even if several threads arrive together. It
// lives until the program ends, so references to it and pointers from find can be kept.
const CommandTable& CommandTable::standard() {
  static const CommandTable table(bridge::standard_commands());
  return table;
}

// Names must match exactly, case included. Should two entries share a name, the earlier one is
// found. The pointer belongs to the table.
const Command* CommandTable::find(std::string_view name) const {
  const auto found = std::find_if(commands_.begin(), commands_.end(),
                                  [name](const Command& command) { return command.name == name; });
  return found == commands_.end() ? nullptr : &*found;
}

CommandResult CommandTable::call(CommandContext& context, std::string_view name,
                                 const nlohmann::json& arguments) const {
  const Command* command = find(name);
  if (command == nullptr) return fail("未知命令: " + std::string(name));
  // Arrays, strings and numbers are refused here, before any handler runs, so handlers can look up
  // arguments by name. Null passes, for commands called without arguments.
  if (!arguments.is_object() && !arguments.is_null()) {
    return fail("命令 " + std::string(name) + " 的参数必须是 JSON 对象");
  }
  static const nlohmann::json no_arguments = nlohmann::json::object();
  // Null becomes the shared empty object. A required argument is then reported as missing by the
  // command itself, and optional ones take their defaults.
  return command->run(context, arguments.is_null() ? no_arguments : arguments);
}

}  // namespace velto
