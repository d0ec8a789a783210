// The window's self-check as a person reads it: one line per step that passed, the step that
// failed named on the error output, and one outcome whatever the window reports afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/window_check.hpp"

namespace velto::shell {
namespace {

// Feeds a WindowCheck by hand and compares the text it writes to two string streams and the exit
// codes it hands to a callback. Native steps enter through pass, page steps as JSON through
// page_report, and fail ends a check from outside. The steps have a fixed order, engine, window,
// page, load_config, get_mcp_status, fonts, event, so the two native ones must pass before a page
// report can match the awaited step. A check ends once, so a test that needs another run builds
// its own check and streams.
class WindowCheckTest : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  std::vector<int> outcomes_;
  // Stays below the streams and the vector: members are built in this order and destroyed in
  // reverse, so what the check writes to outlives it. The callback appends to a list, so a second
  // call would show as a second element.
  WindowCheck check_{out_, err_, [this](int exit_code) { outcomes_.push_back(exit_code); }};

  void pass_native_steps() {
    check_.pass("engine", "WebView2 Runtime 131.0.2903.70");
    check_.pass("window", "made hidden");
  }
  // Malformed text makes parse throw before the check sees a report, so a typo in a test's literal
  // is not mistaken for a failed step.
  WindowCheck::Next report(const char* json) {
    return check_.page_report(nlohmann::json::parse(json));
  }
};

TEST_F(WindowCheckTest, EveryStepPassedPrintsOneLineEachAndEndsWithZero) {
  pass_native_steps();
  EXPECT_EQ(report(R"({"step":"page","ok":true,"detail":"loaded"})"), WindowCheck::Next::Nothing);
  report(R"({"step":"load_config","ok":true,"detail":"2 cards"})");
  report(R"({"step":"get_mcp_status","ok":true,"detail":"answers"})");
  report(R"({"step":"fonts","ok":true,"detail":"3 font families"})");
  // The page listens before it asks for the event, which the window then sends.
  EXPECT_EQ(report(R"({"send":"event"})"), WindowCheck::Next::SendEvent);
  // Asking for the event is not a step's report: the check still waits for "event" and needs the
  // report below to finish.
  EXPECT_EQ(check_.awaited(), "event");
  report(R"({"step":"event","ok":true,"detail":"reached the page"})");

  EXPECT_EQ(out_.str(),
            "engine: WebView2 Runtime 131.0.2903.70\n"
            "window: made hidden\n"
            "page: loaded\n"
            "load_config: 2 cards\n"
            "get_mcp_status: answers\n"
            "fonts: 3 font families\n"
            "event: reached the page\n"
            "the window works\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(outcomes_, std::vector<int>{0});
  EXPECT_TRUE(check_.finished());
}

// Whatever goes wrong, the line names the step the check was waiting for, and the check ends
// there once: nothing reported later changes the outcome.
TEST_F(WindowCheckTest, TheFirstFailureNamesTheAwaitedStepAndEndsWithOne) {
  struct Case {
    const char* what;
    // Sent once engine and window have passed, so the first is judged against page. In the skipped
    // step, page passes, load_config is awaited, and the report for fonts fails the check although
    // its ok is true.
    std::vector<const char*> reports;
    std::string error;
  };
  const Case cases[] = {
      {"a command's error",
       {R"({"step":"page","ok":true,"detail":"loaded"})",
        R"({"step":"load_config","ok":false,"detail":"配置文件解析失败: EOF at line 1 column 1"})"},
       "velto: the window check failed at load_config: 配置文件解析失败: EOF at line 1 column "
       "1\n"},
      {"a page without its bridge",
       {R"({"step":"page","ok":false,"detail":"velto://localhost/ loaded without window.__VELTO__"})"},
       "velto: the window check failed at page: velto://localhost/ loaded without "
       "window.__VELTO__\n"},
      {"a step skipped",
       {R"({"step":"page","ok":true,"detail":"loaded"})",
        R"({"step":"fonts","ok":true,"detail":"3"})"},
       "velto: the window check failed at load_config: the window reported \"fonts\" instead\n"},
      {"another step's failure",
       {R"({"step":"fonts","ok":false,"detail":"no fonts"})"},
       "velto: the window check failed at page: the page reported a failure of \"fonts\": no "
       "fonts\n"},
      {"a report that is no object",
       {R"("page")"},
       "velto: the window check failed at page: the page sent a report that is not an object\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out, err;
    std::vector<int> outcomes;
    WindowCheck check(out, err, [&](int exit_code) { outcomes.push_back(exit_code); });
    check.pass("engine", "e");
    check.pass("window", "w");
    for (const char* json : c.reports)
      check.page_report(nlohmann::json::parse(json));
    // Reports after the end count for nothing.
    check.page_report(nlohmann::json::parse(R"({"step":"event","ok":true,"detail":"late"})"));
    // Follows a late pass with a late failure, so neither kind may add an error line or a second
    // outcome.
    check.fail("late");
    EXPECT_EQ(err.str(), c.error);
    EXPECT_EQ(outcomes, std::vector<int>{1});
    EXPECT_TRUE(check.finished());
    EXPECT_EQ(out.str().find("the window works"), std::string::npos);
  }
}

TEST_F(WindowCheckTest, ANativeFailureOrTheTimeLimitNamesTheStepItWaitsFor) {
  check_.fail("the Microsoft Edge WebView2 Runtime is not installed");
  EXPECT_EQ(err_.str(),
            "velto: the window check failed at engine: the Microsoft Edge WebView2 Runtime is not "
            "installed\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(outcomes_, std::vector<int>{1});

  // A second check is needed because check_ ended with the failure above.
  std::ostringstream out, err;
  WindowCheck timed(out, err, [](int) {});
  timed.pass("engine", "e");
  timed.pass("window", "w");
  timed.page_report(nlohmann::json::parse(R"({"step":"page","ok":true,"detail":"loaded"})"));
  // The caller gives a reason and no step. The check adds load_config itself, since page was the
  // last step to pass.
  timed.fail("no answer within 20 seconds");
  EXPECT_EQ(err.str(),
            "velto: the window check failed at load_config: no answer within 20 seconds\n");
}

}  // namespace
}  // namespace velto::shell
