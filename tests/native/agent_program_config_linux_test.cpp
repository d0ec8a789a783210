// The agent set-up for clients that start `velto mcp` themselves: it names `velto` only when that
// name on PATH is this very program, else the program's full path (a build run by scripts/run,
// another Velto earlier on PATH).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "program_run.hpp"
#include "support/environment.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

TEST(AgentProgramConfig, NamesVeltoOnlyWhenPathFindsThisProgram) {
  const testing::TemporaryFolder folder;
  const fs::path linked = folder.path() / "linked";
  const fs::path other = folder.path() / "other";
  const fs::path empty = folder.path() / "empty";
  for (const fs::path& where : {linked, other, empty})
    fs::create_directories(where);
  fs::create_symlink(fs::absolute(testing::velto_binary()), linked / "velto");
  testing::write_bytes(other / "velto", "#!/bin/sh\n");
  fs::permissions(other / "velto", fs::perms::owner_all);
  const std::string own = fs::canonical(testing::velto_binary()).string();

  const std::optional<std::string> saved = environment_text("PATH");
  struct Case {
    std::string path;
    std::string command;
  };
  const Case cases[] = {
      {empty.string(), own},
      {empty.string() + ":" + linked.string(), "velto"},
      {other.string() + ":" + linked.string(), own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::set_environment("PATH", c.path);
    const testing::ProgramOutcome answer = testing::run_program(
        testing::velto_binary(), {"invoke", "get_mcp_stdio_config"}, folder.path(), empty);
    testing::set_environment("PATH", saved);
    EXPECT_EQ(answer.exit_code, 0) << answer.err;
    EXPECT_EQ(answer.out, R"({"mcpServers":{"velto":{"command":)" +
                              nlohmann::json(c.command).dump() +
                              R"(,"args":["mcp"]}}})"
                              "\n");
  }
}

}  // namespace
}  // namespace velto
