/*
 * Calls commands by name with JSON arguments, as the page does, and compares the text each one
 * answers. A call goes through the standard table with a context made of a host on a temporary
 * folder and a shared MCP state, so what one call stores the next one in the same test reads.
 * Errors and results are folded into one string, which lets a table of cases check both. The tests
 * cover the list of commands, the refusal of bad arguments, and saves that depend on the revision
 * of the stored document.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "commands/command_table.hpp"
#include "config/store.hpp"
#include "json/value.hpp"
#include "support/desktop_language.hpp"
#include "support/paths.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// A path as it stands between the quotes of a JSON string: Windows paths hold backslashes.
std::string escaped(const fs::path& path) {
  // dump() adds the quotes and the escapes, and the first and last characters are then cut off:
  // C:\a is dumped as "C:\\a", 7 characters, of which the middle 5 remain.
  const std::string quoted = nlohmann::json(path_to_utf8(path)).dump();
  return quoted.substr(1, quoted.size() - 2);
}

class CommandTableTest : public ::testing::Test {
 protected:
  // Arguments are given as text and parsed here, so escapes and wrong types take the same way in
  // as they would from real JSON.
  CommandResult call(std::string_view name, std::string_view arguments = "{}") {
    const auto parsed = json::parse_value(arguments);
    EXPECT_TRUE(parsed.ok()) << arguments;
    return CommandTable::standard().call(context_, name, parsed.value());
  }
  // An error is marked with "error: " in front, so a failed command cannot be mistaken for one
  // that answers the same text.
  std::string answer(std::string_view name, std::string_view arguments = "{}") {
    const CommandResult result = call(name, arguments);
    return result ? result.value().text : "error: " + result.error();
  }
  fs::path file() const { return temp_.path() / "velto.json"; }

  // Members are built in the order they are declared: the host needs the folder's path, and the
  // context needs the host and the state. Keep that order when adding one.
  testing::TemporaryFolder temp_;
  testing::FolderHost host_{temp_.path()};
  mcp::SharedMcpState mcp_state_;
  CommandContext context_{host_, mcp_state_};
};

TEST_F(CommandTableTest, ListsTheCommandsWithTheirArguments) {
  std::vector<std::pair<std::string, std::vector<std::string>>> listed;
  for (const Command& command : CommandTable::standard().commands()) {
    listed.emplace_back(command.name, command.arguments);
  }
  // Compared as a sequence, so the order of the commands and of their arguments counts too; a new
  // command has to be added here at its place in the table.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"load_config", {}},
      {"load_config_with_revision", {}},
      {"save_config", {"config", "revision"}},
      {"save_config_if_unchanged", {"config", "revision"}},
      {"mark_project_opened", {"projectId"}},
      {"export_config", {"targetPath"}},
      {"import_config", {"sourcePath"}},
      {"open_in_editor", {"command", "args", "path"}},
      {"run_in_terminal", {"terminal", "dir", "command"}},
      {"filter_dirs", {"paths"}},
      {"list_installed_font_families", {}},
      {"discover_projects", {"folder", "depth", "scanId"}},
      {"cancel_discovery", {"scanId"}},
      {"repository_states", {"paths"}},
      {"cached_repository_states", {"paths"}},
      {"get_mcp_status", {}},
      {"get_mcp_stdio_config", {}},
      {"set_window_background_color", {"red", "green", "blue", "alpha"}},
  };
  EXPECT_EQ(listed, expected);
  // What may wait for another process's lock on the document runs off the window's main loop.
  for (const char* name :
       {"list_installed_font_families", "save_config", "save_config_if_unchanged",
        "mark_project_opened", "import_config", "get_mcp_stdio_config"}) {
    EXPECT_TRUE(CommandTable::standard().find(name)->runs_on_worker) << name;
  }
}

// An argument that is absent and one that has the wrong type give different errors, and null
// counts as given: it is reported as an invalid type. Errors from inside a value, such as a
// project without a title, name the argument they came in.
TEST_F(CommandTableTest, BadArgumentsAreRejectedBeforeTheBodyRuns) {
  const struct {
    const char* name;
    const char* arguments;
    const char* error;
  } cases[] = {
      {"save_config", "{}", "命令 save_config 缺少参数 config"},
      {"save_config", R"({"config":null})",
       "命令 save_config 的参数 config 无效: invalid type: null, expected struct AppConfig"},
      {"save_config", R"({"config":{"projects":[{"id":"p","path":"/x"}]}})",
       "命令 save_config 的参数 config 无效: missing field `title`"},
      {"save_config_if_unchanged", R"({"config":{}})",
       "命令 save_config_if_unchanged 缺少参数 revision"},
      {"export_config", R"({"targetPath":3})",
       "命令 export_config 的参数 targetPath 无效: invalid type: integer `3`, expected a string"},
      {"filter_dirs", R"({"paths":["/",false]})",
       "命令 filter_dirs 的参数 paths 无效: invalid type: boolean `false`, expected a string"},
      {"set_window_background_color", R"({"red":0.1,"green":0.2,"blue":"x","alpha":1})",
       "命令 set_window_background_color 的参数 blue 无效: invalid type: string \"x\", "
       "expected f64"},
      {"set_window_background_color", R"({"red":0.1,"green":0.2,"alpha":1})",
       "命令 set_window_background_color 缺少参数 blue"},
      {"load_config", "[]", "命令 load_config 的参数必须是 JSON 对象"},
      {"no_such_command", "{}", "未知命令: no_such_command"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer(c.name, c.arguments), std::string("error: ") + c.error);
  // The save_config cases would have created the document if the body had run.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(CommandTableTest, StoreCommandsAnswerCompactDocuments) {
  AppConfig first_start = default_document();
  // With no file yet, the answer is the default document in the desktop's language; asking the
  // same function here keeps the test independent of the machine's language.
  first_start.appearance.language = desktop_interface_language();
  EXPECT_EQ(answer("load_config"), document_compact_text(first_start));
  EXPECT_EQ(
      answer("save_config", R"({"config":{"projects":[{"id":"p","title":"T","path":"/x"}]}})"),
      "null");
  // Read through the store and not through a command, so the answers below are compared with an
  // independent reading of the file.
  const auto stored = load_config(host_);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().projects.at(0).presets.size(), 0u);
  EXPECT_EQ(stored.value().terminal.kind, "system");
  EXPECT_EQ(answer("load_config"), document_compact_text(stored.value()));

  const fs::path exported = temp_.path() / "export.json";
  EXPECT_EQ(answer("export_config", R"({"targetPath":")" + escaped(exported) + R"("})"), "null");
  // Importing what was just exported must give back the same document.
  EXPECT_EQ(answer("import_config", R"({"sourcePath":")" + escaped(exported) + R"("})"),
            document_compact_text(stored.value()));
  // Only folders that exist come back, each with the last part of its path as its name; "/nope" is
  // dropped without an error.
  EXPECT_EQ(answer("filter_dirs", R"({"paths":[")" + escaped(temp_.path()) + R"(","/nope"]})"),
            R"([{"path":")" + escaped(temp_.path()) + R"(","name":")" +
                escaped(temp_.path().filename()) + R"("}])");
}

// The window's saves carry the revision they started from and show what was written; scripts
// that send none replace the document as before.
TEST_F(CommandTableTest, SavesWithARevisionAnswerTheDocumentAsWritten) {
  ASSERT_EQ(
      answer("save_config", R"({"config":{"projects":[{"id":"a","title":"A","path":"/a"}]}})"),
      "null");
  const nlohmann::json loaded = nlohmann::json::parse(answer("load_config_with_revision"));
  ASSERT_TRUE(loaded["revision"].is_string()) << loaded;
  EXPECT_EQ(loaded["config"]["projects"][0]["id"], "a");

  // Someone else adds b; the window, which loaded only a, retitles a.
  ASSERT_EQ(answer("save_config", R"({"config":{"projects":[{"id":"a","title":"A","path":"/a"},)"
                                  R"({"id":"b","title":"B","path":"/b"}]},"revision":null})"),
            "null");
  // The page's copy still holds only a, since it was loaded before b was added.
  nlohmann::json page = loaded["config"];
  page["projects"][0]["title"] = "Window";
  // The save merges with the file: a gets the window's title, and b stays although the page never
  // sent it.
  const nlohmann::json saved = nlohmann::json::parse(answer(
      "save_config", nlohmann::json{{"config", page}, {"revision", loaded["revision"]}}.dump()));
  ASSERT_EQ(saved["config"]["projects"].size(), 2u) << saved;
  EXPECT_EQ(saved["config"]["projects"][0]["title"], "Window");
  EXPECT_EQ(saved["config"]["projects"][1]["id"], "b");
  EXPECT_EQ(saved["config"], nlohmann::json::parse(answer("load_config")));
  // The answer carries the revision of the file as written, so the window can base its next save
  // on it without loading again.
  EXPECT_EQ(saved["revision"],
            nlohmann::json::parse(answer("load_config_with_revision"))["revision"]);
  // A revision may be left out or null, but a number is refused.
  EXPECT_TRUE(answer("save_config", R"({"config":{},"revision":5})").starts_with("error: "));
}

// Undoing an agent's change writes the older document only over the very file the agent left.
TEST_F(CommandTableTest, SaveIfUnchangedWritesOnlyOverTheNamedRevision) {
  ASSERT_TRUE(save_config(host_, default_document()));
  // Worked out from the document in memory; the first save below succeeds only if the store finds
  // the same revision for the file.
  const std::optional<std::string> revision = revision_ignoring_stamps(default_document());
  // Left without its closing brace, because each use appends the revision and closes the object.
  const std::string older = R"({"config":{"projects":[{"id":"p","title":"T","path":"/x"}]},)";
  EXPECT_EQ(
      answer("save_config_if_unchanged", older + R"("revision":")" + revision.value() + "\"}"),
      R"({"saved":true})");
  const std::string saved = testing::read_bytes(file());
  EXPECT_NE(saved.find("\"/x\""), std::string::npos);
  // The save above changed the document, so the revision that was good a moment ago no longer
  // names it. The mismatch is answered with false and is not an error.
  EXPECT_EQ(
      answer("save_config_if_unchanged", R"({"config":{},"revision":")" + revision.value() + "\"}"),
      R"({"saved":false})");
  EXPECT_EQ(answer("save_config_if_unchanged", R"({"config":{},"revision":""})"),
            R"({"saved":false})");
  // Refused saves leave the bytes alone.
  EXPECT_EQ(testing::read_bytes(file()), saved);
}

// The page sends paths as JSON text, where a NUL is one escape away.
TEST_F(CommandTableTest, EscapedNulInAPathIsRefusedWhole) {
  const std::string folder = escaped(temp_.path());
  // System calls end a path at the first NUL. Cut there, this one would name the existing folder
  // and be listed.
  EXPECT_EQ(answer("filter_dirs", R"({"paths":[")" + folder + R"(\u0000"]})"), "[]");
  EXPECT_EQ(answer("export_config", R"({"targetPath":")" + folder + R"(/out.json\u0000x"})"),
            "error: Invalid argument (os error 22)");
  // This is the name the export would have written to if the path had been cut at the NUL.
  EXPECT_FALSE(fs::exists(temp_.path() / "out.json"));
}

TEST_F(CommandTableTest, StatusAndWindowColour) {
  // No server was started on this state, so the status says unavailable with a null error, yet
  // still gives the address and the client configuration.
  EXPECT_EQ(answer("get_mcp_status"),
            R"({"name":"VELTO MCP","available":false,"address":"localhost:52501",)"
            R"("url":"http://127.0.0.1:52501/mcp","configJson":{"mcpServers":{"velto":)"
            R"({"type":"streamable-http","url":"http://127.0.0.1:52501/mcp"}}},"error":null})");
  EXPECT_EQ(answer("set_window_background_color",
                   R"({"red":0.117,"green":0.129,"blue":0.141,"alpha":0.5})"),
            "null");
  // Components outside 0 to 1, here 2 and -1, are accepted and answered like the others.
  EXPECT_EQ(answer("set_window_background_color", R"({"red":2,"green":-1,"blue":0,"alpha":1})"),
            "null");
}

}  // namespace
}  // namespace velto
