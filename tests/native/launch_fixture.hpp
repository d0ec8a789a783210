#pragma once

// Shared by the launcher tests that start real processes: copies of the recording fake program
// under the names a test needs, a controlled environment, and the records the fakes leave.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace velto::testing {

struct LaunchRecord {
  std::string argv0;
  std::string name;
  std::vector<std::string> args;
  std::string cwd;
  int pid = 0;
  int ppid = 0;
  std::vector<int> fds;
  std::vector<std::string> streams;  // where descriptors 0, 1 and 2 lead
  std::string ignored_signals;       // masks as /proc/PID/status shows them
  std::string blocked_signals;
  std::string environment_shell;  // $SHELL
};

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

class LaunchFixture : public ::testing::Test {
 protected:
  LaunchFixture() {
    std::filesystem::create_directories(bin());
    environment.set("VELTO_FAKE_RECORD", record_file().string());
    environment.unset("VELTO_FAKE_HOLD");
    environment.unset("VELTO_FAKE_EXEC");
  }

  std::filesystem::path bin() const { return folder.path() / "bin"; }
  std::filesystem::path record_file() const { return folder.path() / "record.jsonl"; }

  // The fake program, reachable as `name` in `where` (the test's bin folder unless given).
  std::filesystem::path install(const std::string& name, std::filesystem::path where = {}) {
    if (where.empty()) where = bin();
    std::filesystem::create_directories(where);
    const std::filesystem::path target = where / name;
    std::filesystem::copy_file(testing::fake_program(), target);
    return target;
  }

  // Waits until `count` fakes have written their record (the children run on their own).
  std::vector<LaunchRecord> wait_for_records(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<LaunchRecord> records;
    for (;;) {
      records = read_records();
      if (records.size() >= count || std::chrono::steady_clock::now() > until) return records;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<LaunchRecord> read_records() const {
    std::vector<LaunchRecord> records;
    for (const nlohmann::json& line : read_json_lines(record_file())) {
      records.push_back({line["argv0"], line["name"], line["args"], line["cwd"], line["pid"],
                         line["ppid"], line["fds"], line["streams"], line["ignored"],
                         line["blocked"], line["shell"]});
    }
    return records;
  }

  // Running, not merely not yet reaped: a program that has just ended stays a zombie for a
  // moment, and kill(pid, 0) still finds it.
  static bool is_running(int pid) {
    const std::string stat = read_bytes("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
    const char state = stat[name_end + 2];
    return state != 'Z' && state != 'X';
  }

  // Every child is handed to init at once: the test process has none left to reap.
  static bool has_children() {
    int status = 0;
    return !(waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD);
  }

  TemporaryFolder folder;
  ScopedEnvironment environment;
};

}  // namespace velto::testing
