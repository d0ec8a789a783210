#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host.hpp"

namespace velto::testing {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A host whose configuration folder is a given folder, recording the events it is sent.
class FolderHost : public Host {
 public:
  explicit FolderHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
  Result<std::filesystem::path> config_folder() const override { return folder_; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    events.emplace_back(event);
    payloads.push_back(payload);
  }
  void set_window_background(double, double, double, double) override {}
  std::optional<std::filesystem::path> cache_folder() const override { return cache; }

  std::vector<std::string> events;
  // None, as the command line has; a folder makes the host keep a cache as a window does.
  std::optional<std::filesystem::path> cache;
  std::vector<nlohmann::json> payloads;

 private:
  std::filesystem::path folder_;
};

// The text Velto gives for a system error: the errno value's on Linux, the Windows error's on
// Windows. Tests compare numbers this way, not the system's wording, which differs by version.
std::string os_error(int linux_errno, unsigned long windows_error);

// Sets an environment variable of this process, or removes it for no value.
void set_environment(const std::string& name, const std::optional<std::string>& value);

std::string read_bytes(const std::filesystem::path& path);

// What the build made for the tests and where their data lives. Only test_support.cpp is
// compiled with these paths, so every other test file compiles to the same object in any
// checkout and a second clone on the machine takes it from the compiler cache.
const char* velto_binary();
const char* fake_program();
std::filesystem::path test_data_dir();
std::filesystem::path shared_vectors_dir();
// The complete lines of a file that programs append JSON records to, one per line; a line still
// being written (no line end yet) is left for the next read.
std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velto::testing
