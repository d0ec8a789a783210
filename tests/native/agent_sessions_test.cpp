// The session table stays bounded however many sessions clients start and never end.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mcp/sessions.hpp"

namespace velto::mcp {
namespace {

using Clock = SessionTable::Clock;
using std::chrono::seconds;

class OpenStream final : public EventSink {
 public:
  void send(std::string) override {}
  void end() override {}
};

TEST(AgentSessions, AFullTableEndsTheLeastRecentlyActiveSessionWithoutAStream) {
  const Clock::time_point start{};
  SessionTable table(3);
  const std::string streaming = table.create(start);
  const std::string idle = table.create(start + seconds(1));
  const std::string busy = table.create(start + seconds(2));
  auto stream = std::make_shared<OpenStream>();
  table.use(streaming, start)->streams.push_back(stream);
  ASSERT_NE(table.use(busy, start + seconds(3)), nullptr);

  const std::string added = table.create(start + seconds(4));

  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.use(idle, start + seconds(5)), nullptr);
  for (const std::string& kept : {streaming, busy, added})
    EXPECT_NE(table.use(kept, start + seconds(5)), nullptr) << kept;
}

TEST(AgentSessions, ManyStartedSessionsNeverGrowPastTheCapacity) {
  SessionTable table(8);
  Clock::time_point now{};
  std::vector<std::string> ids;
  for (int i = 0; i < 100; ++i)
    ids.push_back(table.create(now += seconds(1)));
  EXPECT_EQ(table.size(), 8u);
  EXPECT_NE(table.use(ids.back(), now), nullptr);
  EXPECT_EQ(table.use(ids.front(), now), nullptr);
}

}  // namespace
}  // namespace velto::mcp
