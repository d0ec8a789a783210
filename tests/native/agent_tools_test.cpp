/*
 * Calls the agent tools by name on a document in an AgentFolder and checks the answer, the file
 * left behind and the events announced. The table-driven tests hand rows of tool, arguments and
 * expected text to run_cases, which stores kDocument in a new folder for each row and goes through
 * run_tool and call_tool to the tool itself. Tests that need the saved document, the event
 * payloads or several calls in a row hold their own AgentFolder and read it back with load_config
 * or stored(). Expected answers are compact JSON with members in alphabetical order, since
 * nlohmann::json sorts object keys, and ids made during a call are compared as "<id>". Path, home
 * and trimming helpers are also called directly, and HOME is put back after the test that changes
 * it.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "agent_fixture.hpp"
#include "config/store.hpp"
#include "json/value.hpp"
#include "mcp/rpc.hpp"
#include "mcp/tool_support.hpp"

namespace velto {
namespace {

using Json = nlohmann::json;
using testing::AgentFolder;
using testing::has_members;
using testing::parse;
using testing::without_fresh_ids;

// Two categories, two editors (the first is the default), three projects: p1 in c1 with its
// own preset, p2 in a category that no longer exists with its own editor, p3 with nothing.
constexpr std::string_view kDocument = R"({
  "projects": [
    {"id": "p1", "title": "Old", "description": "first", "path": "/work/site",
     "url": "https://example.com", "icon": "rocket", "iconColor": "#ff0000",
     "categoryId": "c1", "presets": [{"id": "s1", "name": "Start", "command": "npm start"}],
     "defaultPresetId": "s1"},
    {"id": "p2", "title": "Second", "path": "/work/other/", "editorId": "e2",
     "categoryId": "gone"},
    {"id": "p3", "title": "New", "path": "/srv/app", "categoryId": "c1"}
  ],
  "categories": [{"id": "c1", "name": "Work"}, {"id": "c2", "name": "Home"}],
  "editors": [{"id": "e1", "name": "Code", "command": "code", "args": ["{path}"]},
              {"id": "e2", "name": "Zed", "command": "zed", "args": []}],
  "defaultEditorId": "e1"
})";

// A tool's value read back from the compact text it answered with.
Result<Json> call_tool(AgentFolder& agent, std::string_view tool, const Json& arguments) {
  // The host in the folder is what the tool works on, so a change made here is visible afterwards
  // through agent.stored() and agent.host.events.
  auto text = mcp::call_tool_text(agent.host, tool, arguments);
  // A failure is passed on before any parsing, because its text is a message for people and not
  // JSON.
  if (!text) return text.failure();
  return json::parse_value(text.value()).value();
}

// What a tool answered: its value as compact text (fresh ids as "<id>"), or "error: " and the
// failure text.
std::string run_tool(AgentFolder& agent, const std::string& tool, std::string_view arguments) {
  // The arguments are parsed here, so a row can write them as plain JSON text; "{}" stands for a
  // call without arguments.
  auto outcome = call_tool(agent, tool, parse(arguments));
  if (!outcome) return "error: " + outcome.error();
  // Ids are replaced after writing, on the text, so that a created project or category can be
  // compared with a fixed literal although its id differs on every run.
  return without_fresh_ids(json::write_compact(outcome.value()));
}

// One row of a table. The members are borrowed pointers, so text built at run time, such as the
// list and detail strings in ReadProjects, must sit in a named variable that outlives the
// run_cases call.
struct ToolCase {
  const char* label;
  const char* tool;
  const char* arguments;
  // The whole answer, or "error: " and the failure text; when `partial` is set, only the
  // members named here are compared.
  const char* expected;
  // Rows that leave this out are compared whole. It has no effect on a row that expects an error,
  // since run_cases looks at the "error: " prefix first.
  bool partial = false;
};

// Runs the rows in [begin, end). Each gets its own folder with kDocument stored anew, so a row
// that deletes or renames something cannot change what the next one sees, and rows may be
// reordered freely.
void run_cases(const ToolCase* begin, const ToolCase* end) {
  for (const ToolCase* c = begin; c != end; ++c) {
    AgentFolder agent;
    agent.store(kDocument);
    const std::string answer = run_tool(agent, c->tool, c->arguments);
    const std::string expected = c->expected;
    // What the row expects picks the branch, not what the tool answered. A tool that fails where a
    // whole answer was expected therefore shows its error text in the mismatch.
    if (expected.starts_with("error: ")) {
      EXPECT_EQ(answer, expected) << c->label;
      // The file is compared as text with the literal that was stored, not as parsed values, so a
      // rewrite that merely lays out the same data differently is caught too.
      EXPECT_EQ(agent.stored(), kDocument) << c->label << ": a failing tool writes nothing";
      EXPECT_TRUE(agent.host.events.empty()) << c->label;
    } else if (c->partial) {
      // Both sides are parsed, so a partial row may name nested members in whatever order reads
      // best; the answer is printed on failure because the row shows just a part of it.
      EXPECT_TRUE(has_members(parse(answer), parse(expected))) << c->label << "\n" << answer;
    } else {
      EXPECT_EQ(answer, expected) << c->label;
    }
  }
}

// Project p1 as list_projects gives it: the stored title appears as "name", presets appear as
// commands without their ids, and the editor is the default e1 because p1 names none.
constexpr const char* kP1Summary =
    R"({"category":{"id":"c1","name":"Work"},"commands":[{"command":"npm start","name":"Start"}],)"
    R"("editor":{"args":["{path}"],"command":"code","id":"e1","name":"Code"},"id":"p1","name":"Old",)"
    R"("path":"/work/site"})";

// The detail answer is the summary plus a description. It goes in right before "editor", its place
// in alphabetical order; were that member missing from the summary, find would give npos and
// insert would throw.
std::string p1_detail() {
  std::string detail = kP1Summary;
  return detail.insert(detail.find(R"("editor")"), R"("description":"first",)");
}

// Reading resolves references: p1 and p3 show category c1 and the default editor, while p2 shows
// its own editor e2 and, as its category "gone" does not exist, a null id with the name for
// uncategorised projects.
TEST(AgentTools, ReadProjects) {
  const std::string list =
      std::string(R"({"projects":[)") + kP1Summary +
      R"(,{"category":{"id":null,"name":"未分类"},"commands":[],)"
      R"("editor":{"args":[],"command":"zed","id":"e2","name":"Zed"},"id":"p2","name":"Second",)"
      R"("path":"/work/other/"},)"
      R"({"category":{"id":"c1","name":"Work"},"commands":[],)"
      R"("editor":{"args":["{path}"],"command":"code","id":"e1","name":"Code"},"id":"p3","name":"New",)"
      R"("path":"/srv/app"}]})";
  const std::string detail = p1_detail();
  // Looking up is stricter than writing: ids and titles must match exactly, without trimming or
  // ignoring case. An id that matches nothing still lets the title decide ("zzz" with "Old" finds
  // p1), but a projectId of the wrong type hides the alias "id" instead of falling back to it.
  const ToolCase cases[] = {
      {"list ignores arguments", "list_projects", R"({"projectId":"p2"})", list.c_str()},
      {"get by id", "get_project", R"({"projectId":"p1"})", detail.c_str()},
      {"get by alias id", "get_project", R"({"id":"p1"})", detail.c_str()},
      {"get by title", "get_project", R"({"name":"Old"})", detail.c_str()},
      {"id or title, whichever matches first", "get_project",
       R"({"projectId":"zzz","projectName":"Old"})", detail.c_str()},
      {"a non-string projectId does not fall back to id", "get_project",
       R"({"projectId":1,"id":"p1"})", "error: Project not found"},
      {"titles are compared exactly", "get_project", R"({"name":"old"})",
       "error: Project not found"},
      {"ids are not trimmed", "get_project", R"({"id":" p1"})", "error: Project not found"},
      {"nothing identifies", "get_project", "{}", "error: Project not found"},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// Both list tools must answer with empty arrays, not a failure, before this test has stored
// anything.
TEST(AgentTools, ListOnEmptyDocumentsAndDefaultEditor) {
  AgentFolder agent;
  EXPECT_EQ(run_tool(agent, "list_projects", "{}"), R"({"projects":[]})");
  EXPECT_EQ(run_tool(agent, "list_editors", "{}"), R"({"editors":[]})");
  // Neither the project's editor "nope" nor the default "other" exists. The answer must then be a
  // null editor, although editor "e" is there: no other editor is picked in its place.
  agent.store(R"({"projects":[{"id":"p","title":"T","path":"/x","editorId":"nope"}],
                 "editors":[{"id":"e","name":"E","command":"e"}],"defaultEditorId":"other"})");
  EXPECT_EQ(run_tool(agent, "get_project", R"({"id":"p"})"),
            R"({"category":{"id":null,"name":"未分类"},"commands":[],"description":"",)"
            R"("editor":null,"id":"p","name":"T","path":"/x"})");
  // The default is marked by comparing ids, so with a default id that no editor has, nothing is
  // marked.
  EXPECT_EQ(run_tool(agent, "list_editors", "{}"),
            R"({"editors":[{"args":[],"command":"e","id":"e","isDefault":false,"name":"E"}]})");
  // Reading must not leave a temporary file next to the document.
  EXPECT_FALSE(std::filesystem::exists(agent.file().string() + ".tmp"));
}

TEST(AgentTools, CreateProject) {
  // The path is stored trimmed of white space but with its trailing slash; slashes are dropped
  // just for comparing, so "/work/site//" meets p1's "/work/site". Unknown categories and editors
  // are forgiven here, unlike in update_project: the project gets no category and the default
  // editor. A command without a name is named by its position in the given array, skipped entries
  // included: in the row with a blank first entry, "npm run dev" stands at position 1 and becomes
  // "Command", whereas "make" at position 0 becomes "Start".
  const ToolCase cases[] = {
      {"path only", "create_project", R"({"path":"/d/work/site/"})",
       R"({"optionalFields":["description","categoryName/categoryId","editorName/editorId","commands"],)"
       R"("optionalInfoPrompt":"项目已创建。若希望卡片更完整，您可以补充提供：项目简介、项目分类、默认编辑器、执行命令列表。",)"
       R"("project":{"category":{"id":null,"name":"未分类"},"commands":[{"command":"./start.sh","name":"Start"}],)"
       R"("description":"","editor":{"args":["{path}"],"command":"code","id":"e1","name":"Code"},)"
       R"("id":"<id>","name":"site","path":"/d/work/site/"}})"},
      {"path trimmed before it is stored", "create_project", R"({"path":"  /tmp/x/proj \n"})",
       R"({"project":{"name":"proj","path":"/tmp/x/proj"}})", true},
      {"title wins over name", "create_project",
       R"({"path":"/a/b","title":"  T  ","name":"N","description":"  d  "})",
       R"({"project":{"name":"T","description":"d"}})", true},
      {"name when title is blank", "create_project", R"({"path":"/a/b","title":" ","name":"N"})",
       R"({"project":{"name":"N"}})", true},
      {"no folder name", "create_project", R"({"path":"/a/.."})",
       R"({"project":{"name":"Untitled Project"}})", true},
      {"root only", "create_project", R"({"path":"/"})",
       R"({"project":{"name":"Untitled Project","path":"/"}})", true},
      {"category and editor by id", "create_project",
       R"({"path":"/a/b","categoryId":" c2 ","editorId":"e2"})",
       R"({"project":{"category":{"id":"c2","name":"Home"},"editor":{"id":"e2"}}})", true},
      {"category and editor by name after an unknown id", "create_project",
       R"({"path":"/a/b","categoryId":"nope","categoryName":"Work","editorName":" Zed"})",
       R"({"project":{"category":{"id":"c1"},"editor":{"id":"e2"}}})", true},
      {"unknown category name is no error on create", "create_project",
       R"({"path":"/a/b","categoryName":"Nope","editorId":"nope"})",
       R"({"project":{"category":{"id":null},"editor":{"id":"e1"}}})", true},
      {"blank commands are skipped but count for positions", "create_project",
       R"({"path":"/a/b","commands":[{"command":"  "},{"command":" npm run dev "},"x",{"name":"Lint","command":"eslint"}]})",
       R"({"project":{"commands":[{"command":"npm run dev","name":"Command"},{"command":"eslint","name":"Lint"}]}})",
       true},
      {"blank name at position 0", "create_project",
       R"({"path":"/a/b","commands":[{"name":" ","command":"make"}]})",
       R"({"project":{"commands":[{"command":"make","name":"Start"}]}})", true},
      {"no usable command", "create_project", R"({"path":"/a/b","commands":[{"name":"x"}]})",
       R"({"project":{"commands":[{"command":"./start.sh","name":"Start"}]}})", true},
      {"blank path", "create_project", R"({"path":"   "})",
       "error: Project path is required. Ask the user for the local project path."},
      {"path not a string", "create_project", R"({"path":5})",
       "error: Project path is required. Ask the user for the local project path."},
      {"no arguments", "create_project", "{}",
       "error: Project path is required. Ask the user for the local project path."},
      {"same path with extra slashes", "create_project", R"({"path":"/work/site//"})",
       "error: A Velto project with this path already exists: Old"},
      {"stored trailing slash", "create_project", R"({"path":" /work/other"})",
       "error: A Velto project with this path already exists: Second"},
      {"other letter case is another folder", "create_project", R"({"path":"/Work/site"})",
       R"({"project":{"name":"site"}})", true},
      // A folder relative to wherever the agent's server runs, or an editor's option.
      {"relative path", "create_project", R"({"path":"code/site"})",
       "error: Project path must be absolute: code/site / 项目路径必须是绝对路径: code/site"},
      {"an option in place of a folder", "create_project",
       R"({"path":"--install-extension=/home/me/x.vsix"})",
       "error: Project path must be absolute: --install-extension=/home/me/x.vsix / "
       "项目路径必须是绝对路径: --install-extension=/home/me/x.vsix"},
#ifndef _WIN32
      {"another platform's absolute path", "create_project", R"({"path":"D:/work/site/"})",
       "error: Project path must be absolute: D:/work/site/ / 项目路径必须是绝对路径: "
       "D:/work/site/"},
#endif
  };
  run_cases(std::begin(cases), std::end(cases));
}

// Checks the saved document instead of the answer, since a partial answer does not show urls,
// icons or preset ids.
TEST(AgentTools, CreatedProjectIsStoredWithFreshIdsAndAnnounced) {
  AgentFolder agent;
  agent.store(kDocument);
  auto outcome =
      call_tool(agent, "create_project",
                parse(R"({"path":"/a/b","commands":[{"command":"x"},{"command":"y"}]})"));
  ASSERT_TRUE(outcome) << outcome.error();
  // Order matters: the change is announced first, with its tool and revision, and the update
  // second.
  EXPECT_EQ(agent.host.events,
            (std::vector<std::string>{"velto-agent-change", "velto-config-updated"}));
  auto stored = load_config(agent.host);
  ASSERT_TRUE(stored);
  // kDocument has three projects, and the new one is appended, so it is the fourth and last.
  ASSERT_EQ(stored->projects.size(), 4u);
  const Project& project = stored->projects.back();
  EXPECT_EQ(project.id, outcome.value()["project"]["id"]);
  EXPECT_EQ(project.url, "");
  // Members the caller did not give must stay unset, not be filled in. The editor shown in an
  // answer is looked up at reading time, so a later change of the default editor also reaches this
  // project.
  EXPECT_FALSE(project.icon || project.icon_color || project.editor_id || project.category_id);
  ASSERT_EQ(project.presets.size(), 2u);
  // The first command becomes the default preset, so its id has to be the one made for that preset
  // in the same call.
  EXPECT_EQ(project.default_preset_id, project.presets[0].id);
  const std::regex id_form("mcp-[0-9]{19}-[0-9]+");
  for (const std::string& id : {project.id, project.presets[0].id, project.presets[1].id}) {
    EXPECT_TRUE(std::regex_match(id, id_form)) << id;
  }
  // These ids are made within a single call, one right after another, so they must differ even
  // when the clock has hardly moved.
  EXPECT_NE(project.presets[0].id, project.presets[1].id);
  EXPECT_NE(project.id, project.presets[1].id);
}

// Sets HOME for one test and puts back what was there.
class HomeVariable {
 public:
  // The old value is copied into a string before HOME is set, because the pointer getenv returns
  // may no longer be valid once the environment changes. A null value means a test without HOME.
  explicit HomeVariable(const char* value) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    testing::set_environment("HOME", value ? std::optional<std::string>(value) : std::nullopt);
  }
  // Runs on every way out of the scope, including an early return from a failed ASSERT, so later
  // tests see the HOME they started with.
  ~HomeVariable() { testing::set_environment("HOME", saved_); }

 private:
  // Empty when HOME was not set before; the destructor then unsets it again instead of leaving an
  // empty string.
  std::optional<std::string> saved_;
};

TEST(AgentTools, HomeInPaths) {
  {
    // Each HomeVariable lives in its own block, so the first has restored HOME before the second
    // saves it.
    HomeVariable home("/home/u");
    EXPECT_EQ(mcp::expand_home("~"), "/home/u");
    EXPECT_EQ(mcp::expand_home("~/code/app"), "/home/u/code/app");
    // Just "~" alone and "~/" at the start are expanded. Another user's home and a backslash after
    // the tilde are left as written.
    EXPECT_EQ(mcp::expand_home("~user/x"), "~user/x");
    EXPECT_EQ(mcp::expand_home("~\\x"), "~\\x");
    // The key used to compare paths trims white space, expands the home and drops trailing
    // slashes; the space at the end must go first, or the slashes before it would not be trailing.
    EXPECT_EQ(mcp::path_key("~/code/app// "), "/home/u/code/app");
    AgentFolder agent;
    // The expanded path is what gets stored, so the project does not depend on the HOME of whoever
    // reads the document later.
    EXPECT_EQ(run_tool(agent, "create_project", R"({"path":" ~/code/app"})")
                      .find(R"("name":"app","path":"/home/u/code/app")") != std::string::npos,
              true);
    // Relies on the project created just above in the same folder: written in full and with a
    // trailing slash, the path has the same key as "~/code/app".
    EXPECT_EQ(run_tool(agent, "create_project", R"({"path":"/home/u/code/app/"})"),
              "error: A Velto project with this path already exists: app");
  }
  {
    // Without HOME the tilde cannot be expanded, so the path stays as it is and is then refused
    // for not being absolute.
    HomeVariable home(nullptr);
    EXPECT_EQ(mcp::expand_home("~/code/app"), "~/code/app");
    AgentFolder agent;
    EXPECT_EQ(
        run_tool(agent, "create_project", R"({"path":"~/code/app"})"),
        "error: Project path must be absolute: ~/code/app / 项目路径必须是绝对路径: ~/code/app");
  }
  EXPECT_EQ(mcp::path_key("///"), "");
  // The root keeps its slash, which is the whole path and not a trailing one. Backslashes are not
  // dropped, as the next check shows.
  EXPECT_EQ(mcp::path_key("/"), "/");
  EXPECT_EQ(mcp::path_key("C:\\a\\"), "C:\\a\\");
}

TEST(AgentTools, UpdateProject) {
  const std::string unchanged = R"({"project":)" + p1_detail() + "}";
  // "name" has two meanings: alone it identifies the project, but beside an id or projectName it
  // is the new title and never helps to find one, so "p9" with "Old" fails. Null or blank clears a
  // category and null gives back the default editor, while an unknown id or name is an error,
  // unlike in create_project. A project may keep its own path in another spelling, but
  // "/work/other" is refused for p1 because p2 holds "/work/other/". The last row changes title
  // and path before its editor fails; run_cases then checks that the file is untouched.
  const ToolCase cases[] = {
      {"name alone only identifies", "update_project", R"({"name":"Old"})", unchanged.c_str()},
      {"name is the new title beside an id, even when taken", "update_project",
       R"({"id":"p1","name":" New "})", R"({"project":{"id":"p1","name":"New"}})", true},
      {"title wins over name", "update_project", R"({"projectId":"p1","name":"N","title":"T"})",
       R"({"project":{"name":"T"}})", true},
      {"projectName identifies, name renames", "update_project",
       R"({"projectName":"Second","name":"Renamed"})",
       R"({"project":{"id":"p2","name":"Renamed"}})", true},
      {"id that no project has", "update_project", R"({"id":"p9","name":"New"})",
       "error: Project not found"},
      {"name does not identify beside an id", "update_project",
       R"({"projectId":"p9","name":"Old"})", "error: Project not found"},
      {"null description clears", "update_project", R"({"projectId":"p1","description":null})",
       R"({"project":{"description":""}})", true},
      {"description trimmed", "update_project", R"({"projectId":"p1","description":" d "})",
       R"({"project":{"description":"d"}})", true},
      {"null wins over a category name", "update_project",
       R"({"projectId":"p1","categoryId":null,"categoryName":"Work"})",
       R"({"project":{"category":{"id":null,"name":"未分类"}}})", true},
      {"category by name", "update_project", R"({"projectId":"p2","categoryName":" Home "})",
       R"({"project":{"category":{"id":"c2","name":"Home"}}})", true},
      {"blank category id clears", "update_project", R"({"projectId":"p1","categoryId":" "})",
       R"({"project":{"category":{"id":null}}})", true},
      {"unknown category name", "update_project", R"({"projectId":"p1","categoryName":"Nope "})",
       "error: Category name not found: Nope"},
      {"unknown category id", "update_project", R"({"projectId":"p1","categoryId":" c9"})",
       "error: Category id not found: c9"},
      {"null editor name gives the default editor", "update_project",
       R"({"projectId":"p2","editorName":null})", R"({"project":{"editor":{"id":"e1"}}})", true},
      {"editor by name", "update_project", R"({"projectId":"p1","editorName":"Zed"})",
       R"({"project":{"editor":{"id":"e2"}}})", true},
      {"unknown editor id", "update_project", R"({"projectId":"p1","editorId":"e9"})",
       "error: Editor id not found: e9"},
      {"unknown editor name", "update_project", R"({"projectId":"p1","editorName":"Vim"})",
       "error: Editor name not found: Vim"},
      {"empty commands give the default preset", "update_project",
       R"({"projectId":"p1","commands":[]})",
       R"({"project":{"commands":[{"command":"./start.sh","name":"Start"}]}})", true},
      {"null commands give the default preset", "update_project",
       R"({"projectId":"p1","commands":null})",
       R"({"project":{"commands":[{"command":"./start.sh","name":"Start"}]}})", true},
      {"own path in another spelling", "update_project",
       R"({"projectId":"p1","path":"/work/site/"})", R"({"project":{"path":"/work/site/"}})", true},
      {"blank path leaves it", "update_project", R"({"projectId":"p1","path":"  "})",
       R"({"project":{"path":"/work/site"}})", true},
      {"path of another project", "update_project", R"({"projectId":"p1","path":"/work/other"})",
       "error: Another Velto project already uses this path: Second"},
      {"a relative path", "update_project", R"({"projectId":"p1","path":"-rf"})",
       "error: Project path must be absolute: -rf / 项目路径必须是绝对路径: -rf"},
      {"a late failure saves nothing of the earlier changes", "update_project",
       R"({"projectId":"p1","title":"X","path":"/new","editorId":"nope"})",
       "error: Editor id not found: nope"},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// The window offers to undo an agent's change; that needs the tool's name and the revision of
// exactly what the tool wrote, told before the reload.
TEST(AgentTools, EveryChangeNamesItsToolAndTheRevisionItWrote) {
  // Every call here really alters kDocument; moving p3, for example, takes it from c1 to c2. That
  // is needed below, where the undo has to leave a text other than the one the revision names.
  const std::pair<const char*, const char*> changes[] = {
      {"create_project", R"({"path":"/new"})"},
      {"update_project", R"({"id":"p1","title":"T"})"},
      {"delete_project", R"({"id":"p2"})"},
      {"create_category", R"({"name":"Play"})"},
      {"update_category", R"({"id":"c2","name":"House"})"},
      {"delete_category", R"({"id":"c2"})"},
      {"move_project_to_category", R"({"projectId":"p3","categoryId":"c2"})"},
  };
  for (const auto& [tool, arguments] : changes) {
    AgentFolder agent;
    agent.store(kDocument);
    // Loaded before the tool runs, as this is the document the undo writes back.
    const auto before = load_config(agent.host);
    ASSERT_TRUE(before);
    ASSERT_TRUE(call_tool(agent, tool, parse(arguments))) << tool;
    ASSERT_EQ(agent.host.events,
              (std::vector<std::string>{"velto-agent-change", "velto-config-updated"}))
        << tool;
    EXPECT_EQ(agent.host.payloads[0]["tool"], tool);
    // The second event carries no data; the tool and the revision travel with the first.
    EXPECT_TRUE(agent.host.payloads[1].is_null()) << tool;
    const std::string revision = agent.host.payloads[0]["revision"].get<std::string>();
    // The revision names the file as the tool left it: the undo it allows goes through once,
    // and a second one finds the file changed.
    auto undone = save_config_if_unchanged(agent.host, before.value(), revision);
    // Two things can go wrong, and they are told apart: the outer result fails when saving itself
    // fails, while the inner bool is false when the file no longer matches the revision and was
    // left alone.
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_TRUE(undone.value()) << tool;
    // Compared with the text the program writes for the document, not with kDocument, whose layout
    // is that of the literal above.
    EXPECT_EQ(agent.stored(), document_file_text(before.value())) << tool;
    auto again = save_config_if_unchanged(agent.host, before.value(), revision);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again.value()) << tool;
  }
}

TEST(AgentTools, UpdateKeepsWhatAgentsCannotChange) {
  AgentFolder agent;
  agent.store(kDocument);
  // With a name and nothing else the call just finds p1 and changes nothing, yet it still counts
  // as a save.
  ASSERT_NE(run_tool(agent, "update_project", R"({"name":"Old"})").find("\"p1\""),
            std::string::npos);
  EXPECT_EQ(agent.host.events.size(), 2u) << "saves and announces even without a change";
  // New commands replace the whole preset list, so the call must not touch the url and icons,
  // which the checks below read from the file.
  ASSERT_NE(
      run_tool(agent, "update_project", R"({"id":"p1","commands":[{"command":"go"}]})").find("go"),
      std::string::npos);
  auto stored = load_config(agent.host);
  ASSERT_TRUE(stored);
  const Project& project = stored->projects[0];
  EXPECT_EQ(project.url, "https://example.com");
  EXPECT_EQ(project.icon, "rocket");
  EXPECT_EQ(project.icon_color, "#ff0000");
  ASSERT_EQ(project.presets.size(), 1u);
  // Replaced presets get fresh ids, so the default has to move to the new one; left at "s1" it
  // would point to a preset that is gone.
  EXPECT_NE(project.presets[0].id, "s1");
  EXPECT_EQ(project.default_preset_id, project.presets[0].id);
}

TEST(AgentTools, DeleteProject) {
  const ToolCase cases[] = {
      {"by id", "delete_project", R"({"projectId":"p2"})",
       R"({"deletedProject":{"id":"p2","name":"Second","path":"/work/other/"}})"},
      {"by title", "delete_project", R"({"name":"New"})",
       R"({"deletedProject":{"id":"p3","name":"New","path":"/srv/app"}})"},
      {"unknown id", "delete_project", R"({"id":"p9"})", "error: Project not found"},
  };
  run_cases(std::begin(cases), std::end(cases));

  // The folders used by run_cases are gone once it returns, so the effect on the file is checked
  // with a delete of its own.
  AgentFolder agent;
  agent.store(kDocument);
  ASSERT_NE(run_tool(agent, "delete_project", R"({"id":"p2"})"), "error: Project not found");
  auto stored = load_config(agent.host);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->projects.size(), 2u);
  // The remaining projects keep their order, and the editors stay, even e2, which p2 alone
  // referred to.
  EXPECT_EQ(stored->projects[0].id, "p1");
  EXPECT_EQ(stored->projects[1].id, "p3");
  EXPECT_EQ(stored->editors.size(), 2u);
  EXPECT_EQ(stored->default_editor_id, "e1");
}

TEST(AgentTools, Categories) {
  // Counts come from the stored category ids: c1 has p1 and p3, c2 has none, and p2's "gone" is
  // counted nowhere. As with projects, "name" depends on the tool: update_category takes it as the
  // new name and needs another member to find the category, while delete_category finds the
  // category by it. Names are trimmed but compared with their case, so "work" can stand beside
  // "Work".
  const ToolCase cases[] = {
      {"counts only exact references", "list_categories", "{}",
       R"({"categories":[{"id":"c1","name":"Work","projectCount":2},{"id":"c2","name":"Home","projectCount":0}]})"},
      {"editors with the default marked", "list_editors", "{}",
       R"({"editors":[{"args":["{path}"],"command":"code","id":"e1","isDefault":true,"name":"Code"},)"
       R"({"args":[],"command":"zed","id":"e2","isDefault":false,"name":"Zed"}]})"},
      {"create trims", "create_category", R"({"name":"  Play  "})",
       R"({"category":{"id":"<id>","name":"Play","projectCount":0}})"},
      {"create: letter case makes a new name", "create_category", R"({"name":"work"})",
       R"({"category":{"id":"<id>","name":"work","projectCount":0}})"},
      {"create: name taken", "create_category", R"({"name":" Work"})",
       "error: A Velto category with this name already exists: Work"},
      {"create: blank", "create_category", R"({"name":"   "})", "error: Category name is required"},
      {"create: no name", "create_category", "{}", "error: Category name is required"},
      {"rename by current name with name as the new name", "update_category",
       R"({"currentName":"Work","name":"Office"})",
       R"({"category":{"id":"c1","name":"Office","projectCount":2}})"},
      {"newName wins over name", "update_category", R"({"id":"c2","name":"A","newName":" B "})",
       R"({"category":{"id":"c2","name":"B","projectCount":0}})"},
      {"own name again", "update_category", R"({"categoryId":"c1","newName":"Work"})",
       R"({"category":{"id":"c1","name":"Work","projectCount":2}})"},
      {"rename without a new name", "update_category", R"({"categoryId":"c1"})",
       "error: New category name is required"},
      {"rename an unknown category", "update_category", R"({"categoryId":"nope","newName":"X"})",
       "error: Category not found"},
      {"name does not identify for update", "update_category", R"({"name":"Work"})",
       "error: Category not found"},
      {"rename onto another category", "update_category",
       R"({"categoryName":"Home","newName":"Work"})",
       "error: Another Velto category already uses this name: Work"},
      {"delete by name", "delete_category", R"({"name":"Work"})",
       R"({"deletedCategory":{"id":"c1","name":"Work"},"movedProjectCount":2})"},
      {"delete an empty category", "delete_category", R"({"categoryId":"c2"})",
       R"({"deletedCategory":{"id":"c2","name":"Home"},"movedProjectCount":0})"},
      {"delete: names are exact", "delete_category", R"({"categoryName":"work"})",
       "error: Category not found"},
  };
  run_cases(std::begin(cases), std::end(cases));

  AgentFolder agent;
  agent.store(kDocument);
  ASSERT_NE(run_tool(agent, "delete_category", R"({"id":"c1"})"), "error: Category not found");
  EXPECT_EQ(run_tool(agent, "list_categories", "{}"),
            R"({"categories":[{"id":"c2","name":"Home","projectCount":0}]})");
  // Deleting a category must keep its projects: p1 and p3 lose c1 and become uncategorised, and p2
  // already was.
  const Json projects = parse(run_tool(agent, "list_projects", "{}"))["projects"];
  for (const Json& project : projects) {
    EXPECT_EQ(json::write_compact(project["category"]), R"({"id":null,"name":"未分类"})");
  }
}

TEST(AgentTools, MoveProjectToCategory) {
  // A missing category member and a null one differ: null or an empty id clears the category,
  // whereas leaving both members out is an error, so a forgotten argument cannot clear it by
  // accident. The project is looked up first, which is why "p9" without a category reports the
  // project.
  const ToolCase cases[] = {
      {"by category name", "move_project_to_category",
       R"({"projectId":"p2","categoryName":"Home"})",
       R"({"project":{"id":"p2","category":{"id":"c2","name":"Home"},"description":""}})", true},
      {"null clears", "move_project_to_category", R"({"projectId":"p1","categoryId":null})",
       R"({"project":{"category":{"id":null,"name":"未分类"}}})", true},
      {"empty id clears", "move_project_to_category", R"({"projectId":"p1","categoryId":""})",
       R"({"project":{"category":{"id":null}}})", true},
      {"no category member", "move_project_to_category", R"({"projectId":"p1"})",
       "error: categoryId or categoryName is required. Use null to clear the category."},
      {"unknown project comes first", "move_project_to_category", R"({"projectId":"p9"})",
       "error: Project not found"},
      {"unknown category name", "move_project_to_category",
       R"({"projectId":"p1","categoryName":"Nope"})", "error: Category name not found: Nope"},
  };
  run_cases(std::begin(cases), std::end(cases));
}

TEST(AgentTools, FailedSaveIsTheToolsFailureAndAnnouncesNothing) {
  AgentFolder agent;
  agent.store(kDocument);
  // A folder where the file should be makes the final rename fail.
  std::filesystem::remove(agent.file());
  // Works because the file was removed just before; a folder cannot be created while a file has
  // that name.
  std::filesystem::create_directory(agent.file());
  // An entry inside keeps the folder from being removed or replaced as an empty one.
  std::filesystem::create_directory(agent.file() / "keep");
  auto outcome = call_tool(agent, "create_category", parse(R"({"name":"X"})"));
  ASSERT_FALSE(outcome);
  // The wording may come from the system, so the test asks just for some text.
  EXPECT_FALSE(outcome.error().empty());
  // An event here would tell listeners to reload a change that was never written.
  EXPECT_TRUE(agent.host.events.empty());
}

TEST(AgentTools, TrimRemovesUnicodeWhiteSpace) {
  // These spaces take two or three bytes in UTF-8, so trimming must go by whole characters from
  // both ends. The space between "a" and "b" stays.
  EXPECT_EQ(mcp::trim("\u3000\u00a0 a b\u2003\n\u205f"), "a b");
  EXPECT_EQ(mcp::trim("\u200b"), "\u200b") << "zero width space is not white space";
  EXPECT_EQ(mcp::trim("  "), "");
  // A letter of two bytes must come through whole, with neither byte taken for white space.
  EXPECT_EQ(mcp::trim("é"), "é");
}

}  // namespace
}  // namespace velto
