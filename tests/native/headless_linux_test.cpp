/*
 * Runs the real program without a window and follows one session: read the URL it prints, call a
 * tool over HTTP, look at the stored file, then stop it by signal. The round is repeated for
 * SIGTERM and SIGINT with a fresh configuration folder, and both must end in exit code 0.
 */
#include <signal.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "headless_velto.hpp"
#include "http_client.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

using testing::HeadlessVelto;

TEST(Headless, PrintsItsUrlServesAgentsAndStopsOnSignals) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    testing::TemporaryFolder config_home;
    HeadlessVelto velto(config_home.path());
    const std::string url = velto.first_line();
    ASSERT_TRUE(url.starts_with("http://127.0.0.1:") && url.ends_with("/mcp")) << url;
    // The prefix up to the colon has 17 characters and "/mcp" has 4, so a URL of 25 characters
    // leaves a port of 4 digits.
    const std::string port_text = url.substr(17, url.size() - 17 - 4);
    const auto port = static_cast<std::uint16_t>(std::stoi(port_text));

    testing::Client client(port);
    const testing::Reply created = client.exchange(testing::post(
        "/mcp",
        R"({"id":1,"method":"tools/call","params":{"name":"create_category","arguments":{"name":"Tools"}}})"));
    EXPECT_EQ(created.status, 200u);
    // Read while the program still runs: the change must be on disk once the reply has arrived,
    // not just at exit.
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
