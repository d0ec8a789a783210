/*
 * Runs a card's preset in a terminal, opens its folder in an editor, or prints the card list.
 * run_card and open_card follow one path: load the document, find the card, pick the preset or
 * editor, launch, then stamp the card. A failure up to and including the launch gives exit code 1;
 * what fails afterwards leaves it at 0. The picked project, preset and editor are pointers into
 * the loaded document, which therefore has to stay alive until the function is done with them.
 */
#include "cli/card_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/card_list.hpp"
#include "cli/card_lookup.hpp"
#include "config/launch_record.hpp"
#include "config/store.hpp"
#include "launch/editor.hpp"
#include "launch/terminal.hpp"
#include "repos/repository_state.hpp"
#include "support/ascii_case.hpp"
#include "support/environment.hpp"
#include "support/paths.hpp"
#include "support/white_space.hpp"

namespace velto::cli {
namespace {

// The command line's own errors carry the program's name; the store's and the launchers'
// texts are printed as they are, as `velto invoke` prints them.
int own_error(std::ostream& err, const std::string& message) {
  err << "velto: " << message << '\n';
  return 1;
}

int pass_on(std::ostream& err, const std::string& message) {
  err << message << '\n';
  return 1;
}

// A current folder that cannot be read becomes an empty text instead of an exception, so cards can
// still be found by id, title or absolute folder.
FolderContext folder_context() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return FolderContext{error ? std::string() : path_to_utf8(current), environment_text("HOME")};
}

std::string card_name(const Project& project) {
  return "\"" + project.title + "\" (" + project.id + ")";
}

// The command line's texts for a preset that cannot be run.
Result<const LaunchPreset*> preset_or_error(const Project& project,
                                            std::optional<std::string_view> name) {
  const PresetPick pick = pick_launch_preset(project, name);
  if (!pick.problem) return pick.preset;
  switch (*pick.problem) {
    case PresetProblem::NoDefault:
      return fail("launch command is empty: card " + card_name(project) + " has no default preset");
    case PresetProblem::NoneNamed: {
      // NoneNamed is set only when a name was given, so name holds a value here. The presets are
      // listed to show what could have been typed.
      std::string names;
      for (const LaunchPreset& preset : project.presets) {
        names += (names.empty() ? "" : ", ") + preset.name;
      }
      return fail("card " + card_name(project) + " has no preset named \"" + std::string(*name) +
                  "\" (presets: " + (names.empty() ? "none" : names) + ")");
    }
    case PresetProblem::SeveralNamed:
      return fail("card " + card_name(project) + " has " + std::to_string(pick.matches) +
                  " presets named \"" + std::string(*name) + "\"");
    // Handled after the switch. This problem comes with its preset set, so the message can name
    // it.
    case PresetProblem::BlankCommand:
      break;
  }
  return fail("launch command is empty: preset \"" + pick.preset->name + "\" of card " +
              card_name(project));
}

}  // namespace

// Collects every match before deciding, so that an ambiguous name is refused instead of silently
// running the first. With presets "Dev" and "dev", the name "DEV" gives SeveralNamed with 2
// matches. The pointer returned points into project.presets.
PresetPick pick_launch_preset(const Project& project, std::optional<std::string_view> name) {
  std::vector<const LaunchPreset*> matches;
  for (const LaunchPreset& preset : project.presets) {
    const bool wanted = name ? equal_ignoring_ascii_case(preset.name, *name)
                             : project.default_preset_id == preset.id;
    if (wanted) matches.push_back(&preset);
  }
  if (matches.empty()) {
    return {nullptr, name ? PresetProblem::NoneNamed : PresetProblem::NoDefault, 0};
  }
  if (matches.size() > 1) return {nullptr, PresetProblem::SeveralNamed, matches.size()};
  // Checked last, once a single preset is left, so the caller learns which preset has the blank
  // command.
  if (is_blank(matches.front()->command)) {
    return {matches.front(), PresetProblem::BlankCommand, 1};
  }
  return {matches.front(), std::nullopt, 1};
}

const EditorPreset* pick_editor(const AppConfig& config, const Project& project) {
  // An empty editor id on the card counts as no choice and falls to the default. Both branches are
  // optionals of the same type, so this binds to the document's own value without a copy.
  const std::optional<std::string>& id = project.editor_id && !project.editor_id->empty()
                                             ? project.editor_id
                                             : config.default_editor_id;
  if (!id || id->empty()) return nullptr;
  const auto found = std::find_if(config.editors.begin(), config.editors.end(),
                                  [&](const EditorPreset& editor) { return editor.id == *id; });
  // An id that names no configured editor ends here with nullptr, even when it came from the card
  // and the default editor exists.
  return found == config.editors.end() ? nullptr : &*found;
}

namespace {

// A launch that went through stays a success when its card cannot be stamped (say, the file was
// changed by hand meanwhile): the stamp only orders the palette and the board.
void stamp_card(const Host& host, const Project& project, std::ostream& err) {
  if (const auto stamped = mark_project_opened(host, project.id); !stamped) {
    err << "velto: " << card_name(project)
        << " was not marked as recently used: " << stamped.error() << '\n';
  }
}

}  // namespace

TerminalConfig launch_terminal(const AppConfig& config) {
#ifdef _WIN32
  const std::vector<TerminalPreset> terminals = default_terminals();
#else
  // A copy, because the fallback entries below are added for this launch and must not end up in
  // the document.
  std::vector<TerminalPreset> terminals = config.terminals;
  if (terminals.empty()) {
    terminals.push_back({"system", "系统默认终端", "system", ""});
    if (config.terminal.kind == "custom" && !is_blank(config.terminal.command)) {
      // Inserted before the system entry, so the custom terminal is the first one and wins the
      // last fallback too.
      terminals.insert(terminals.begin(),
                       {"legacy-terminal", "自定义终端", "custom", config.terminal.command});
    }
  }
#endif
  // The optional is tested before it is read; without a default id this search matches nothing and
  // the next one decides.
  auto chosen = std::find_if(terminals.begin(), terminals.end(), [&](const TerminalPreset& t) {
    return config.default_terminal_id && t.id == *config.default_terminal_id;
  });
  // Kind and command must both match: a stored custom terminal whose command has since been edited
  // in the list is not found this way.
  if (chosen == terminals.end()) {
    chosen = std::find_if(terminals.begin(), terminals.end(), [&](const TerminalPreset& t) {
      return t.kind == config.terminal.kind && t.command == config.terminal.command;
    });
  }
  // Outside Windows the list has at least one entry by now, so its first can be read.
  if (chosen == terminals.end()) chosen = terminals.begin();
  return TerminalConfig{chosen->kind, chosen->command};
}

// The card and the preset are resolved before anything starts, so an unknown or ambiguous name
// launches nothing. The launch is recorded with the same folder and command that were run, and
// only after it succeeded.
int run_card(const Host& host, std::string_view card, std::optional<std::string_view> preset,
             std::ostream& err) {
  const auto config = load_shared_config(host);
  if (!config) return pass_on(err, config.error());
  const auto project = find_card(config.value()->projects, card, folder_context());
  if (!project) return own_error(err, project.error());
  const auto picked = preset_or_error(*project.value(), preset);
  if (!picked) return own_error(err, picked.error());
  const Status started = launch::run_in_terminal(launch_terminal(*config.value()),
                                                 project.value()->path, picked.value()->command);
  if (!started) return pass_on(err, started.error());
  // The launch itself succeeded: a record that cannot be written only means an agent cannot
  // repeat it yet, which the user learns when one asks.
  (void)record_user_launch(host, project.value()->path, picked.value()->command);
  // Comes after the launch, so a card that failed to start does not move up as recently used.
  stamp_card(host, *project.value(), err);
  return 0;
}

int open_card(const Host& host, std::string_view card, std::ostream& err) {
  const auto config = load_shared_config(host);
  if (!config) return pass_on(err, config.error());
  const auto project = find_card(config.value()->projects, card, folder_context());
  if (!project) return own_error(err, project.error());
  // Null both when no editor is chosen and when the chosen one no longer exists; either way
  // nothing is launched or stamped.
  const EditorPreset* editor = pick_editor(*config.value(), *project.value());
  if (editor == nullptr) {
    return own_error(err, "no editor configured for card " + card_name(*project.value()));
  }
  const Status started =
      launch::open_in_editor(editor->command, editor->args, project.value()->path);
  if (!started) return pass_on(err, started.error());
  stamp_card(host, *project.value(), err);
  return 0;
}

int list_cards(const Host& host, ListFormat format, std::ostream& out, std::ostream& err) {
  const auto config = load_shared_config(host);
  if (!config) return pass_on(err, config.error());
  if (format == ListFormat::Json) {
    // Repositories are read only for JSON; the table shows nothing of them, so it does not wait
    // for that.
    std::vector<std::string> paths;
    for (const Project& project : config.value()->projects)
      paths.push_back(project.path);
    std::map<std::string, nlohmann::json> states;
    for (const auto& [path, state] : repos::read_repository_states(paths)) {
      // Keyed by path because card_json looks each card up by its stored path. Cards that share a
      // folder share one state.
      states.emplace(path, repos::state_json(state));
    }
    out << card_json(*config.value(), states);
  } else {
    out << card_table(*config.value());
  }
  // Flushed before the check: a write error may surface only when the buffered text really leaves
  // the program.
  out << std::flush;
  // A script that saves the list to a full disk must not take a cut-off list for the whole.
  if (!out) return own_error(err, "cannot write the list to standard output");
  return 0;
}

}  // namespace velto::cli
