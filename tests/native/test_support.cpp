/*
 * Gives the native tests scratch folders, byte-exact file access, environment changes and the
 * build's paths, settling the differences between Windows and Linux here. read_json_lines parses
 * what read_bytes returns, so both treat a file that cannot be opened as an empty one: no text, no
 * records, no error.
 */
#include "test_support.hpp"

#include "support/os_error.hpp"
#include "support/paths.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace velto::testing {

// Callers pass both numbers on either system and the build picks one; the casts keep the unused
// parameter from raising a warning.
std::string os_error(int linux_errno, unsigned long windows_error) {
#ifdef _WIN32
  static_cast<void>(linux_errno);
  return os_error_text(std::error_code(static_cast<int>(windows_error), std::system_category()));
#else
  static_cast<void>(windows_error);
  return os_error_text(linux_errno);
#endif
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // Wide, as the narrow form reads the text in the ANSI code page; an empty value removes it.
  _wputenv_s(path_from_utf8(name).c_str(), value ? path_from_utf8(*value).c_str() : L"");
#else
  // Unlike on Windows, an empty string here leaves the variable set but empty; only a missing
  // value removes it.
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

TemporaryFolder::TemporaryFolder() {
  std::random_device random;
  // create_directories accepts a folder that already exists, so keeping test runs apart rests on
  // these two random numbers.
  path_ = std::filesystem::temp_directory_path() /
          ("velto-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  // Passing an error code selects the overloads that report instead of throwing; an exception
  // leaving a destructor would end the test program.
  std::error_code error;
  // Tests may leave read-only folders behind; make them writable so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Must come before the increment, which opens this folder to go into it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  // The iterator yields only what lies inside the folder, never the folder itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<nlohmann::json> read_json_lines(const std::filesystem::path& path) {
  std::vector<nlohmann::json> lines;
  const std::string text = read_bytes(path);
  std::size_t start = 0;
  // With `{"a":1}` and a line end followed by `{"b"`, the first find gives 7, characters 0 to 6
  // are parsed and start becomes 8; no further line end is found, so the rest is dropped. A blank
  // line makes parse throw.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
  }
  return lines;
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

const char* velto_binary() {
  return VELTO_BINARY;
}
const char* fake_program() {
  return VELTO_FAKE_PROGRAM;
}
std::filesystem::path test_data_dir() {
  return VELTO_TEST_DATA_DIR;
}
std::filesystem::path shared_vectors_dir() {
  return VELTO_SHARED_VECTORS_DIR;
}

}  // namespace velto::testing
