#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"

extern char** environ;

namespace velto::testing {

// `velto --headless --port 0` with its configuration in a folder of its own, killed at the end
// unless stopped before.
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
    const char* argv[] = {testing::velto_binary(), "--headless", "--port", "0", nullptr};
    EXPECT_EQ(
        posix_spawn(&pid_, testing::velto_binary(), &actions, nullptr, const_cast<char**>(argv), envp.data()),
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
  HeadlessVelto(const HeadlessVelto&) = delete;
  HeadlessVelto& operator=(const HeadlessVelto&) = delete;

  std::string first_line() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }

  // False once the process has ended; it is then reaped and stop_with reports how it ended.
  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    pid_ = 0;
    return false;
  }

  // Resident memory in KiB as the kernel counts it (VmRSS), or none once the process is gone.
  std::optional<long> resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (pid_ > 0 && std::getline(status, line)) {
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return std::nullopt;
  }

  // The exit status after the signal, or -1 when it did not exit normally.
  int stop_with(int signal_number) {
    if (pid_ > 0) {
      kill(pid_, signal_number);
      waitpid(pid_, &status_, 0);
      pid_ = 0;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  int output_ = -1;
};

}  // namespace velto::testing
