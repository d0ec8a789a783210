// The window learns of other writers' changes through the watch; its own saves, and a burst of
// writes beyond the first, must not make the page reload again.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "config/config_watch.hpp"
#include "config/store.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::write_bytes;

// Events arrive on the watch's thread.
class RecordingHost : public Host {
 public:
  explicit RecordingHost(fs::path folder) : folder_(std::move(folder)) {}
  Result<fs::path> config_folder() const override { return folder_; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    const std::lock_guard lock(mutex_);
    EXPECT_EQ(event, "velto-config-updated");
    EXPECT_TRUE(payload.is_null());
    ++events_;
    arrived_.notify_all();
  }
  void set_window_background(double, double, double, double) override {}

  // The events so far, once `expected` have arrived or the wait has run out, and after a further
  // while in which any surplus event would have arrived too.
  int settled_events(int expected) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 5s, [&] { return events_ >= expected; });
    lock.unlock();
    std::this_thread::sleep_for(700ms);
    lock.lock();
    return events_;
  }

 private:
  fs::path folder_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int events_ = 0;
};

struct WatchCase {
  const char* label;
  std::function<void(Host& host, const fs::path& file)> change;
  int events;
};

void write_in_place(const fs::path& file, const std::string& bytes) {
  write_bytes(file, bytes);
}

void replace_by_rename(const fs::path& file, const std::string& bytes) {
  const fs::path temporary = file.parent_path() / "velto.json.partial";
  write_bytes(temporary, bytes);
  fs::rename(temporary, file);
}

const std::string kStored = R"({"projects":[]})";

TEST(ConfigWatch, OtherWritersChangesArriveOnceAndOwnSavesNever) {
  const WatchCase cases[] = {
      {"written in place", [](Host&, const fs::path& file) { write_in_place(file, "{}"); }, 1},
      {"replaced by rename", [](Host&, const fs::path& file) { replace_by_rename(file, "{}"); }, 1},
      {"ten writes in 100 ms",
       [](Host&, const fs::path& file) {
         for (int i = 0; i < 10; ++i) {
           write_in_place(file, R"({"projects":[],"n":)" + std::to_string(i) + "}");
           std::this_thread::sleep_for(10ms);
         }
       },
       1},
      {"left unreadable", [](Host&, const fs::path& file) { write_in_place(file, "{\"proj"); }, 1},
      {"removed", [](Host&, const fs::path& file) { fs::remove(file); }, 1},
      {"rewritten with the same bytes",
       [](Host&, const fs::path& file) { replace_by_rename(file, kStored); }, 0},
      {"another file in the folder",
       [](Host&, const fs::path& file) { write_bytes(file.parent_path() / "notes.txt", "x"); }, 0},
      {"saved by this process",
       [](Host& host, const fs::path&) { ASSERT_TRUE(save_config(host, default_document())); }, 0},
      {"saved by this process only if unchanged",
       [](Host& host, const fs::path&) {
         ASSERT_TRUE(save_config(host, default_document()));
         AppConfig other = default_document();
         other.categories.clear();
         ASSERT_TRUE(
             save_config_if_unchanged(host, other, revision_ignoring_stamps(default_document()))
                 .value());
       },
       0},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TemporaryFolder folder;
    RecordingHost host(folder.path());
    write_bytes(folder.path() / "velto.json", kStored);
    auto watch = ConfigWatch::start(host);
    ASSERT_TRUE(watch) << watch.error();
    c.change(host, folder.path() / "velto.json");
    EXPECT_EQ(host.settled_events(c.events), c.events);
  }
}

// Sync tools and restores bring a folder back whole: built beside it, then renamed into place.
void bring_back(const fs::path& folder, const std::string& bytes) {
  const fs::path staged = folder.parent_path() / "staged";
  fs::create_directory(staged);
  write_bytes(staged / "velto.json", bytes);
  fs::rename(staged, folder);
}

struct ReturnCase {
  const char* label;
  std::function<void(RecordingHost& host, const fs::path& folder)> bring_back;
  // Events once the folder is back: one when the file differs from what was last seen.
  int events;
};

TEST(ConfigWatch, AFolderRemovedIsSilentAndWatchedAgainOnceItIsBack) {
  const ReturnCase cases[] = {
      {"made again with the same file",
       [](RecordingHost&, const fs::path& folder) { bring_back(folder, kStored); }, 0},
      {"made again with a different file",
       [](RecordingHost&, const fs::path& folder) { bring_back(folder, "{}"); }, 1},
      {"made again with no file",
       [](RecordingHost&, const fs::path& folder) { fs::create_directory(folder); }, 1},
      {"removed twice",
       [](RecordingHost& host, const fs::path& folder) {
         bring_back(folder, kStored);
         EXPECT_EQ(host.settled_events(0), 0) << "back the first time";
         fs::remove_all(folder);
         EXPECT_EQ(host.settled_events(0), 0) << "gone the second time";
         bring_back(folder, "{}");
       },
       1},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TemporaryFolder parent;
    const fs::path folder = parent.path() / "velto";
    RecordingHost host(folder);
    fs::create_directory(folder);
    write_bytes(folder / "velto.json", kStored);
    // Looked for more often than by default, so each step below is seen well within its wait.
    auto watch = ConfigWatch::start(host, {.gone_folder_look = 50ms});
    ASSERT_TRUE(watch) << watch.error();

    fs::remove_all(folder);
    EXPECT_EQ(host.settled_events(0), 0) << "while the folder is gone";
    c.bring_back(host, folder);
    EXPECT_EQ(host.settled_events(c.events), c.events) << "once the folder is back";
    // The watch goes on: a later change by someone else still shows.
    write_in_place(folder / "velto.json", R"({"projects":[],"later":true})");
    EXPECT_EQ(host.settled_events(c.events + 1), c.events + 1) << "after a later change";
  }
}

TEST(ConfigWatch, ALinkedFileIsFollowedToItsTargetsFolder) {
  testing::TemporaryFolder config;
  testing::TemporaryFolder elsewhere;
  const fs::path target = elsewhere.path() / "synced.json";
  write_bytes(target, kStored);
  std::error_code link_error;
  fs::create_symlink(target, config.path() / "velto.json", link_error);
  // Windows lets only privileged users (and Wine nobody) make symbolic links.
  if (link_error) GTEST_SKIP() << "no symbolic links here: " << link_error.message();
  RecordingHost host(config.path());
  auto watch = ConfigWatch::start(host);
  ASSERT_TRUE(watch) << watch.error();

  replace_by_rename(target, "{}");
  EXPECT_EQ(host.settled_events(1), 1);
  // A save of our own goes through the link to the target, and is still ours.
  ASSERT_TRUE(save_config(host, default_document()));
  EXPECT_EQ(host.settled_events(1), 1);
}

}  // namespace
}  // namespace velto
