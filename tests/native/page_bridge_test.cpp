// How the window answers the page's messages: every request is answered exactly once, with the
// handler's answer or an error the page can show, and never left waiting.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/page_bridge.hpp"

namespace velto::shell {
namespace {

// What reached the page, one entry per answer: "json: <text>" or "error: <message>".
class PageBridgeTest : public ::testing::Test {
 protected:
  // Each operation ends in a different way: with an answer, an exception, both, neither, or a
  // reply held for later.
  PageBridgeTest() {
    operations_.add("echo", [](const nlohmann::json& message, std::shared_ptr<PageReply> reply) {
      reply->answer_json(message.at("value").dump());
    });
    operations_.add("other", [](const nlohmann::json&, std::shared_ptr<PageReply> reply) {
      reply->answer_json("\"other\"");
    });
    operations_.add("throws", [](const nlohmann::json&, std::shared_ptr<PageReply>) {
      throw std::runtime_error("boom");
    });
    // The answer sent before the exception stands, so the page sees "json: 1" and no error after
    // it.
    operations_.add("answers then throws",
                    [](const nlohmann::json&, std::shared_ptr<PageReply> reply) {
                      reply->answer_json("1");
                      throw std::runtime_error("boom");
                    });
    operations_.add("forgets", [](const nlohmann::json&, std::shared_ptr<PageReply>) {});
    // Moving the pointer into the fixture keeps the reply alive after dispatch returns, which
    // leaves the request open.
    operations_.add("keeps", [this](const nlohmann::json&, std::shared_ptr<PageReply> reply) {
      kept_ = std::move(reply);
    });
  }

  // The callback writes to sent_ through this, and a reply dropped unanswered still calls it.
  // Members are destroyed in reverse order, sent_ before kept_, so a test that keeps a reply
  // resets kept_ before it ends.
  std::shared_ptr<PageReply> reply() {
    return std::make_shared<PageReply>([this](const CommandResult& answer) {
      sent_.push_back(answer ? "json: " + answer.value().text : "error: " + answer.error());
    });
  }
  // The temporary reply is gone by the end of the dispatch statement. If no handler kept it, the
  // error for an unanswered request is therefore already in sent_ when the copy is returned.
  std::vector<std::string> dispatch(std::string_view message) {
    sent_.clear();
    operations_.dispatch(message, reply());
    return sent_;
  }

  PageOperations operations_;
  std::shared_ptr<PageReply> kept_;
  std::vector<std::string> sent_;
};

using Sent = std::vector<std::string>;

// An "op" that is absent or not a string is reported as an unknown operation with an empty name,
// whereas text that is not a JSON object is a malformed message.
TEST_F(PageBridgeTest, EachMessageIsAnsweredOnce) {
  const struct {
    const char* message;
    Sent sent;
  } cases[] = {
      {R"({"op":"echo","value":[1,"二"]})", {R"(json: [1,"二"])"}},
      {R"({"value":0,"op":"other"})", {R"(json: "other")"}},
      {R"({"op":"missing"})", {"error: 未知的窗口操作: missing"}},
      {R"({"op":7})", {"error: 未知的窗口操作: "}},
      {R"({})", {"error: 未知的窗口操作: "}},
      {R"(["op","echo"])", {"error: 窗口消息格式不正确"}},
      {R"({"op":"echo")", {"error: 窗口消息格式不正确"}},
      {"", {"error: 窗口消息格式不正确"}},
      {R"({"op":"throws"})", {"error: 窗口无法处理这个请求: boom"}},
      {R"({"op":"answers then throws"})", {"json: 1"}},
      {R"({"op":"forgets"})", {"error: 窗口没有回答这个请求"}},
  };
  for (const auto& [message, sent] : cases) {
    EXPECT_EQ(dispatch(message), sent) << message;
  }
}

TEST_F(PageBridgeTest, AKeptReplyAnswersWhenItsHolderDoes) {
  EXPECT_EQ(dispatch(R"({"op":"keeps"})"), Sent{});
  // Only the first answer counts: the error after it is ignored, and so is the release of the
  // reply.
  kept_->answer_json("\"later\"");
  kept_->answer_error("too late");
  kept_.reset();
  EXPECT_EQ(sent_, Sent{R"(json: "later")"});
}

TEST_F(PageBridgeTest, AKeptReplyDroppedUnansweredTellsThePage) {
  EXPECT_EQ(dispatch(R"({"op":"keeps"})"), Sent{});
  kept_.reset();
  EXPECT_EQ(sent_, Sent{"error: 窗口没有回答这个请求"});
}

TEST_F(PageBridgeTest, AnErrorIsFinalToo) {
  {
    const auto pending = reply();
    pending->answer_error("first");
    pending->answer_json("null");
    pending->answer_error("second");
  }
  EXPECT_EQ(sent_, Sent{"error: first"});
}

}  // namespace
}  // namespace velto::shell
