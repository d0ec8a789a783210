// The repository figures: a scan of a tree of many folders holding some repositories, and the
// states of many repositories of a few thousand files each, read as the board reads them (all
// paths at once, on worker threads), and the states a window keeps from its read: the time to
// write them and to read them back for the next window. Prints figures; judges nothing.
//
//   bench_repositories [folders] [repositories] [files-per-repository] [--cold]
//
// Defaults: 20000 folders, 200 repositories, 3000 files. --cold drops the kernel's caches first
// (root only), so the figures include reading the disk. Needs `git` to make the repositories.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "repos/discovery.hpp"
#include "repos/repository_state.hpp"
#include "repos/state_cache.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of all the process's threads, which a busy machine leaves as it is.
double processor_milliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void drop_caches() {
  ::sync();
  std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

// Folders in a tree four levels deep, a repository every folders/repositories of them; each
// repository holds files in a few folders and one commit.
std::vector<std::string> make_tree(const fs::path& root, int folders, int repositories, int files) {
  std::vector<std::string> made;
  const int every = std::max(1, folders / std::max(1, repositories));
  for (int i = 0; i < folders; ++i) {
    const fs::path folder = root / ("g" + std::to_string(i % 10)) / ("h" + std::to_string(i % 97)) /
                            ("f" + std::to_string(i));
    fs::create_directories(folder);
    if (i % every != 0 || static_cast<int>(made.size()) >= repositories) continue;
    // A checkout's files are older than its index; files written in the same second as the
    // index would be racily clean, and every status would read them all again.
    const auto written_long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int f = 0; f < files; ++f) {
      const fs::path sub = folder / ("src" + std::to_string(f % 20));
      fs::create_directories(sub);
      const fs::path file = sub / ("file" + std::to_string(f) + ".txt");
      write_file(file, "line " + std::to_string(f) + "\n");
      fs::last_write_time(file, written_long_ago);
    }
    const std::string command = "cd '" + folder.string() +
                                "' && git init -q && git add -A && git -c user.name=b "
                                "-c user.email=b@b commit -q -m init";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "git failed in %s\n", folder.c_str());
      std::exit(1);
    }
    // A few changes, as a working tree has.
    write_file(folder / "src0" / "file0.txt", "changed\n");
    write_file(folder / "new.txt", "new\n");
    made.push_back(folder.string());
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> numbers;
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cold") == 0)
      cold = true;
    else
      numbers.push_back(std::atoi(argv[i]));
  }
  // Figures appear as they are made, even through a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int folders = numbers.size() > 0 ? numbers[0] : 20000;
  const int repositories = numbers.size() > 1 ? numbers[1] : 200;
  const int files = numbers.size() > 2 ? numbers[2] : 3000;

  char pattern[] = "/tmp/velto-bench-repos-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  std::printf("making %d folders with %d repositories of %d files in %s\n", folders, repositories,
              files, root.c_str());
  const auto made_at = Clock::now();
  const std::vector<std::string> paths = make_tree(root, folders, repositories, files);
  std::printf("made in %.1f s\n", milliseconds_since(made_at) / 1000);

  for (const char* pass : {"first", "warm"}) {
    if (cold && std::strcmp(pass, "first") == 0) drop_caches();
    const auto start = Clock::now();
    auto found = velto::repos::discover_repositories(root.string(), {});
    std::printf("scan (%s%s): %.1f ms, %zu repositories, truncated %s\n", pass,
                cold && std::strcmp(pass, "first") == 0 ? ", cold" : "", milliseconds_since(start),
                found ? found.value().repositories.size() : 0,
                found && found.value().truncated ? "yes" : "no");
  }
  std::vector<std::pair<std::string, velto::repos::StateOrError>> states;
  for (const char* pass : {"first", "warm"}) {
    if (cold && std::strcmp(pass, "first") == 0) drop_caches();
    const auto start = Clock::now();
    const double processor_start = processor_milliseconds();
    states = velto::repos::read_repository_states(paths);
    const double wall = milliseconds_since(start);
    const double processor = processor_milliseconds() - processor_start;
    std::size_t changed = 0;
    for (const auto& [path, state] : states)
      changed += state ? state.value().changed : 0;
    std::printf(
        "states (%s%s): %.1f ms (%.1f ms of processor time) for %zu repositories, %zu "
        "changed files\n",
        pass, cold && std::strcmp(pass, "first") == 0 ? ", cold" : "", wall, processor,
        states.size(), changed);
  }
  const fs::path cache = root / "cache";
  const auto kept_at = Clock::now();
  const velto::Status kept = velto::repos::keep_states(cache, states);
  const double keeping = milliseconds_since(kept_at);
  const auto read_at = Clock::now();
  const std::size_t read_back = velto::repos::kept_states(cache, paths).size();
  std::printf(
      "kept states: written in %.1f ms%s, read back in %.1f ms (%zu states, %ju bytes)\n", keeping,
      kept ? "" : (" (failed: " + kept.error() + ")").c_str(), milliseconds_since(read_at),
      read_back,
      static_cast<std::uintmax_t>(kept ? fs::file_size(cache / velto::repos::kStateCacheName) : 0));
  fs::remove_all(root);
  return 0;
}
