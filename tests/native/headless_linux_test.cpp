#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_client.hpp"
#include "test_support.hpp"

extern char** environ;

namespace velto {
namespace {

// `velto --headless --port 0` with its configuration in a folder of its own.
class HeadlessVelto {
 public:
  explicit HeadlessVelto(const std::filesystem::path& config_home) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config_home.string()};
    for (char** entry = environ; *entry; ++entry) {
      if (!std::string_view(*entry).starts_with("XDG_CONFIG_HOME="))
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* argv[] = {VELTO_BINARY, "--headless", "--port", "0", nullptr};
    EXPECT_EQ(
        posix_spawn(&pid_, VELTO_BINARY, &actions, nullptr, const_cast<char**>(argv), envp.data()),
        0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    output_ = pipe_ends[0];
  }
  ~HeadlessVelto() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  std::string first_line() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }

  // The exit status after the signal, or -1 when it did not exit normally.
  int stop_with(int signal_number) {
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  int output_ = -1;
};

TEST(Headless, PrintsItsUrlServesAgentsAndStopsOnSignals) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    testing::TemporaryFolder config_home;
    HeadlessVelto velto(config_home.path());
    const std::string url = velto.first_line();
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:") && url.ends_with("/mcp")) << url;
    const std::string port_text = url.substr(17, url.size() - 17 - 4);
    const auto port = static_cast<std::uint16_t>(std::stoi(port_text));

    testing::Client client(port);
    const testing::Reply created = client.exchange(testing::post(
        "/mcp",
        R"({"id":1,"method":"tools/call","params":{"name":"create_category","arguments":{"name":"Tools"}}})"));
    EXPECT_EQ(created.status, 200u);
    const std::string stored =
        testing::read_bytes(config_home.path() / "com.velto.app" / "velto.json");
    EXPECT_NE(stored.find("\"Tools\""), std::string::npos);
    const testing::Reply health = client.exchange(testing::get("/health"));
    EXPECT_NE(health.body.find("\"address\":\"localhost:" + port_text + "\""), std::string::npos);

    EXPECT_EQ(velto.stop_with(signal_number), 0) << "signal " << signal_number;
  }
}

}  // namespace
}  // namespace velto
