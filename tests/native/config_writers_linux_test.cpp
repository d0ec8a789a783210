// Every Velto process that writes velto.json at the same time as others keeps what the others
// wrote: agent servers, `velto mcp`, launch stamps and the window's saves, all at once.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/store.hpp"
#include "headless_velto.hpp"
#include "http_client.hpp"
#include "json/value.hpp"
#include "test_support.hpp"

// Lets several kinds of writer change one velto.json for about four seconds, then checks that
// every creation reported as done is in the final file. Two HTTP servers and two `velto mcp`
// processes take create_project requests, one thread keeps launching the seed card, and one loads
// and saves the whole document. A path enters the shared Reported set only once an answer or an
// exit code has confirmed it, so a path that is in the set but not in the file is a lost write.
// The threads must be joined before the file is read.
extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The environment of this process with the configuration under `config_home`; built before any
// thread starts a program, since the environment is not to be read while another thread spawns.
std::vector<std::string> environment_for(const fs::path& config_home) {
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config_home.string()};
  for (char** entry = environ; *entry; ++entry) {
    // The inherited entry is dropped, not left beside the new one: with two entries of the same
    // name, a program could pick up the user's real configuration folder.
    if (!std::string_view(*entry).starts_with("XDG_CONFIG_HOME=")) environment.emplace_back(*entry);
  }
  return environment;
}

// A velto process with pipes to its standard input and output (posix_spawn: safe while other
// threads of the test run, unlike fork).
struct VeltoProcess {
  // 0 while there is no child to wait for: the start failed, or finish() has already collected it.
  pid_t pid = 0;
  int input = -1;
  int output = -1;

  VeltoProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    // O_CLOEXEC keeps these ends out of programs that other threads start at the same moment. A
    // stray copy of in[1] in another child would keep this one from ever seeing the end of its
    // input. The copies made by dup2 at 0 and 1 stay open in the child.
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The arrays only point into `args` and `environment`, so both must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv{const_cast<char*>(testing::velto_binary())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
      envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // A failed start is no save: finish() then answers failure.
    if (posix_spawn(&pid, testing::velto_binary(), &actions, nullptr, argv.data(), envp.data()) !=
        0) {
      pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. If out[1] stayed open here, reading `output` would never reach
    // the end.
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
  }
  // Ends a process that finish() did not collect, as with the `velto mcp` ones, and waits so that
  // no zombie stays. The test for pid > 0 matters: kill with 0 would signal the test's own process
  // group.
  ~VeltoProcess() {
    if (input >= 0) close(input);
    close(output);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Everything it prints until it ends, and its exit code.
  std::pair<int, std::string> finish() {
    // Order matters: closing the input first lets a program that reads to the end of its input
    // finish. Reading all output before waitpid keeps a child with more output than the pipe holds
    // from blocking forever.
    close(input);
    input = -1;
    if (pid <= 0) return {-1, ""};
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(output, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(count));
    int status = 0;
    waitpid(pid, &status, 0);
    // Once collected, the number may belong to another process, so the destructor must not signal
    // it.
    pid = 0;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
  }

  // Reads one byte at a time so that nothing after the newline is taken from the next answer. At
  // the end of the output it returns what it has, possibly "".
  std::string line() {
    std::string text;
    char c;
    while (read(output, &c, 1) == 1 && c != '\n')
      text += c;
    return text;
  }
};

// dump() without an indent escapes newlines inside strings, so the request is one line, as the
// `velto mcp` writer needs.
std::string create_request(int id, const std::string& path) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "tools/call"},
              {"params", {{"name", "create_project"}, {"arguments", {{"path", path}}}}}}
      .dump();
}

// The path of the card a create_project answer reports created, or "" for a failure.
std::string created_path(const std::string& answer) {
  // Without exceptions, malformed text gives a discarded value, which is no object and so counts
  // as a failure.
  const json parsed = json::parse(answer, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("result")) return "";
  const json& result = parsed["result"];
  // An answer without isError counts as failed too.
  if (result.value("isError", true)) return "";
  return result["structuredContent"]["project"]["path"].get<std::string>();
}

class Reported {
 public:
  void add(const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  std::set<std::string> paths() {
    // The caller gets a copy, so it can go through the paths without holding the lock.
    const std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

TEST(ConfigWriters, NoProcessLosesAnotherOnesChange) {
  testing::TemporaryFolder home;
  const fs::path config_folder = home.path() / "com.velto.app";
  testing::FolderHost host(config_folder);
  AppConfig seeded = default_document();
  // /bin/true ends at once, so the many launches of the seed card leave no editors running.
  seeded.editors = {{"true", "True", "/bin/true", {"{path}"}}};
  seeded.default_editor_id = "true";
  seeded.projects.push_back({"seed", "Seed", "", "/w/seed", "", {}, {}, {}, {}, {}, {}, {}});
  ASSERT_TRUE(save_config(host, seeded));
  const std::vector<std::string> environment = environment_for(home.path());

  // Starting the servers uses up part of this time. Writers look at the clock only between rounds,
  // so a last change may land after it.
  const auto until = Clock::now() + std::chrono::seconds(4);
  Reported reported;
  std::atomic<int> stamps{0};
  std::atomic<int> page_saves{0};
  std::vector<std::thread> writers;

  std::vector<std::unique_ptr<testing::HeadlessVelto>> servers;
  for (int server = 0; server < 2; ++server) {
    servers.push_back(std::make_unique<testing::HeadlessVelto>(home.path()));
    const std::string url = servers.back()->first_line();
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
    const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(17)));
    writers.emplace_back([&, server, port] {
      testing::Client client(port);
      for (int i = 0; Clock::now() < until; ++i) {
        // Server and round make each path unique, such as /w/http1-7, so no other writer's card
        // can hide a lost one.
        const std::string path = "/w/http" + std::to_string(server) + "-" + std::to_string(i);
        const testing::Reply reply =
            client.exchange(testing::post("/mcp", create_request(i, path)));
        if (!created_path(reply.body).empty()) reported.add(created_path(reply.body));
      }
    });
  }
  for (int agent = 0; agent < 2; ++agent) {
    writers.emplace_back([&, agent] {
      VeltoProcess mcp({"mcp"}, environment);
      for (int i = 0; Clock::now() < until; ++i) {
        const std::string path = "/w/mcp" + std::to_string(agent) + "-" + std::to_string(i);
        const std::string request = create_request(i, path) + "\n";
        ASSERT_EQ(write(mcp.input, request.data(), request.size()),
                  static_cast<ssize_t>(request.size()));
        // Waiting for each answer before the next request keeps answer and path paired.
        const std::string answer = mcp.line();
        if (!created_path(answer).empty()) reported.add(created_path(answer));
      }
    });
  }
  writers.emplace_back([&] {
    while (Clock::now() < until) {
      VeltoProcess open({"open", "seed"}, environment);
      if (open.finish().first == 0) ++stamps;
    }
  });
  // The window's way: load with the revision, add a card, save with that revision.
  writers.emplace_back([&] {
    for (int i = 0; Clock::now() < until; ++i) {
      VeltoProcess load({"invoke", "load_config_with_revision"}, environment);
      const auto [loaded_code, loaded] = load.finish();
      ASSERT_EQ(loaded_code, 0);
      json answer = json::parse(loaded);
      // The document goes to `velto invoke` as one argument, which the system bounds (128 KiB).
      if (answer.dump().size() > 100'000) break;
      const std::string path = "/w/page-" + std::to_string(i);
      answer["config"]["projects"].push_back(
          {{"id", "page-" + std::to_string(i)}, {"title", "Page"}, {"path", path}});
      VeltoProcess save({"invoke", "save_config", answer.dump()}, environment);
      // A refused save is not reported, since its card need not be in the file. The next round
      // loads afresh and uses a new path.
      if (save.finish().first == 0) {
        reported.add(path);
        ++page_saves;
      }
    }
  });
  for (std::thread& writer : writers)
    writer.join();

  auto stored = load_config(host);
  ASSERT_TRUE(stored) << stored.error();
  std::set<std::string> kept;
  for (const Project& project : stored.value().projects)
    kept.insert(project.path);
  std::size_t lost = 0;
  for (const std::string& path : reported.paths()) {
    if (!kept.contains(path)) {
      ++lost;
      ADD_FAILURE() << "reported created, missing from the file: " << path;
      // Stops after the sixth loss, to keep the output short.
      if (lost > 5) break;
    }
  }
  // Without these minimums the test would pass when nearly every write failed, as nothing reported
  // means nothing lost.
  EXPECT_GT(reported.paths().size(), 20u);
  EXPECT_GT(stamps.load(), 0);
  EXPECT_GT(page_saves.load(), 0);
  // The page writer sends the seed card back with the rest, so an older copy of it could wipe out
  // a stamp.
  const auto seed = std::find_if(stored.value().projects.begin(), stored.value().projects.end(),
                                 [](const Project& project) { return project.id == "seed"; });
  ASSERT_NE(seed, stored.value().projects.end());
  EXPECT_TRUE(seed->last_opened_at.has_value()) << "the launch stamps were lost";
}

}  // namespace
}  // namespace velto
