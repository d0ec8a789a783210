// Repository states through libgit2, which Debian ships for Linux only.
#include <git2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <unordered_set>

#include "repos/repository_state.hpp"
#include "support/paths.hpp"

namespace velto::repos {
namespace {

using Clock = std::chrono::steady_clock;

// The free function is part of the type, so the owning pointers below store no deleter. unique_ptr
// skips the deleter for null, which lets a failed lookup's null pointer be wrapped as it is.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* object) const { Free(object); }
};
using Repository = std::unique_ptr<git_repository, Freer<git_repository, git_repository_free>>;
using Reference = std::unique_ptr<git_reference, Freer<git_reference, git_reference_free>>;
using Index = std::unique_ptr<git_index, Freer<git_index, git_index_free>>;
using Tree = std::unique_ptr<git_tree, Freer<git_tree, git_tree_free>>;
using Commit = std::unique_ptr<git_commit, Freer<git_commit, git_commit_free>>;

// The local static runs the initialiser once even when several workers arrive together; the others
// wait until it is done.
void initialise_library() {
  static const bool initialised = [] {
    git_libgit2_init();
    return true;
  }();
  (void)initialised;
}

// libgit2 keeps its last error per thread and later calls may replace it, so this must run on the
// failing thread, before any other library call. The text is copied out.
std::string library_error(std::string_view fallback) {
  const git_error* error = git_error_last();
  if (error != nullptr && error->message != nullptr && error->message[0] != '\0') {
    return error->message;
  }
  return std::string(fallback);
}

// Counts the paths two diffs report, each once, and stops them at the cap or the deadline.
struct ChangeCounter {
  std::size_t cap;
  Clock::time_point deadline;
  // A file staged and then edited again shows up in both diffs; the set makes it count once.
  std::unordered_set<std::string> paths;
  bool capped = false;
  bool out_of_time = false;

  // Has to be negative: from the notify callback libgit2 takes a positive value as "leave this
  // entry out" and goes on.
  static constexpr int kStop = -7301;

  static int notify(const git_diff*, const git_diff_delta* delta, const char*, void* payload) {
    auto* counter = static_cast<ChangeCounter*>(payload);
    const char* path =
        delta->new_file.path != nullptr ? delta->new_file.path : delta->old_file.path;
    // Known paths are passed over before the cap is tested. With a cap of 1000, exactly 1000
    // changed files are a full count; only a 1001st different path sets `capped`.
    if (counter->paths.count(path) != 0) return 0;
    if (counter->paths.size() >= counter->cap) {
      counter->capped = true;
      return kStop;
    }
    counter->paths.insert(path);
    return 0;
  }

  // Called as the diff moves through the files, so the deadline also takes effect where nothing
  // has changed and notify is never called.
  static int progress(const git_diff*, const char*, const char*, void* payload) {
    auto* counter = static_cast<ChangeCounter*>(payload);
    if (Clock::now() < counter->deadline) return 0;
    counter->out_of_time = true;
    return kStop;
  }

  // Tells a stop the counter asked for from a real failure, since both make the diff call return
  // nonzero.
  bool stopped() const { return capped || out_of_time; }
};

git_diff_options diff_options(ChangeCounter& counter) {
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // Untracked files one by one, as the count is of files; never GIT_DIFF_UPDATE_INDEX, which
  // would write the index back.
  options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                  GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_SKIP_BINARY_CHECK;
  options.notify_cb = ChangeCounter::notify;
  options.progress_cb = ChangeCounter::progress;
  // The options keep the counter's address, so the counter must stay in place until both diffs are
  // done.
  options.payload = &counter;
  return options;
}

// Staged changes (the last commit against the index), then the working tree against the index.
Status count_changes(git_repository* repository, git_tree* head_tree, RepositoryState& state,
                     const StateOptions& options, Clock::time_point deadline) {
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repository) != 0) return fail(library_error("index"));
  const Index index(raw_index);
  ChangeCounter counter{options.changed_cap, deadline, {}};
  const git_diff_options diff = diff_options(counter);

  git_diff* raw_diff = nullptr;
  // A null `head_tree`, as in a repository without commits, stands for an empty tree: every file
  // in the index then counts as staged.
  int result = git_diff_tree_to_index(&raw_diff, repository, head_tree, index.get(), &diff);
  // The diff is dropped at once, as the callbacks have already gathered what is needed.
  git_diff_free(raw_diff);
  if (result != 0 && !counter.stopped()) return fail(library_error("diff"));
  if (!counter.stopped()) {
    raw_diff = nullptr;
    result = git_diff_index_to_workdir(&raw_diff, repository, index.get(), &diff);
    git_diff_free(raw_diff);
    if (result != 0 && !counter.stopped()) return fail(library_error("diff"));
  }
  git_error_clear();
  // After a stop this is the part counted so far, and `changed_capped` marks it as a lower bound.
  state.changed = counter.paths.size();
  state.changed_capped = counter.stopped();
  return {};
}

// The distance is an extra: any failure here clears the library's error and leaves both counts
// unset, without failing the whole state.
void read_upstream_distance(git_repository* repository, git_reference* head,
                            RepositoryState& state) {
  git_reference* raw_upstream = nullptr;
  if (git_branch_upstream(&raw_upstream, head) != 0) {
    git_error_clear();
    return;
  }
  const Reference upstream(raw_upstream);
  git_reference* raw_resolved = nullptr;
  // An upstream may itself be a symbolic reference, which has no commit of its own; resolving
  // follows it to one that has.
  if (git_reference_resolve(&raw_resolved, upstream.get()) != 0) {
    git_error_clear();
    return;
  }
  const Reference resolved(raw_resolved);
  std::size_t ahead = 0;
  std::size_t behind = 0;
  // Two local commits the upstream lacks and one it has alone give ahead 2 and behind 1. Both come
  // from references already in the repository; nothing is fetched.
  if (git_graph_ahead_behind(&ahead, &behind, repository, git_reference_target(head),
                             git_reference_target(resolved.get())) != 0) {
    git_error_clear();
    return;
  }
  state.ahead = ahead;
  state.behind = behind;
}

// None when the folder is not the top of the repository's working tree (a `.git` whose
// core.worktree names another folder).
std::optional<StateOrError> read_state(const std::string& path, const StateOptions& options) {
  // The clock starts before the repository is opened, so slow opening leaves less time for
  // counting. Only the diffs' progress callback checks the deadline.
  const Clock::time_point deadline = Clock::now() + options.time_per_repository;
  git_repository* raw_repository = nullptr;
  if (git_repository_open_ext(&raw_repository, path.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                              nullptr) != 0) {
    return fail(library_error("the repository cannot be opened"));
  }
  const Repository repository(raw_repository);
  const char* workdir = git_repository_workdir(repository.get());
  std::error_code error;
  // A bare repository has no working folder. A failed comparison returns false and so also ends as
  // none.
  if (workdir == nullptr ||
      !std::filesystem::equivalent(path_from_utf8(workdir), path_from_utf8(path), error)) {
    return std::nullopt;
  }

  RepositoryState state;
  Tree head_tree;
  git_reference* raw_head = nullptr;
  const int head_result = git_repository_head(&raw_head, repository.get());
  const Reference head(raw_head);
  // Before the first commit HEAD names a branch that does not exist yet, so the name is read from
  // HEAD itself: "refs/heads/main" gives "main". `head_tree` stays null for count_changes.
  if (head_result == GIT_EUNBORNBRANCH) {
    git_error_clear();
    git_reference* raw_symbolic = nullptr;
    if (git_reference_lookup(&raw_symbolic, repository.get(), "HEAD") == 0) {
      const Reference symbolic(raw_symbolic);
      if (const char* target = git_reference_symbolic_target(symbolic.get())) {
        constexpr std::string_view heads = "refs/heads/";
        std::string_view name = target;
        if (name.substr(0, heads.size()) == heads) name.remove_prefix(heads.size());
        state.branch = std::string(name);
      }
    }
    git_error_clear();
  } else if (head_result != 0) {
    return fail(library_error("HEAD cannot be read"));
  } else {
    state.detached = git_repository_head_detached(repository.get()) == 1;
    if (state.detached) {
      // Room for the full hexadecimal id and its closing zero, of which the first 7 digits are
      // kept.
      char hex[GIT_OID_HEXSZ + 1] = {};
      git_oid_tostr(hex, sizeof hex, git_reference_target(head.get()));
      state.branch = std::string(hex, 7);
    } else {
      state.branch = git_reference_shorthand(head.get());
      read_upstream_distance(repository.get(), head.get(), state);
    }
    git_commit* raw_commit = nullptr;
    if (git_commit_lookup(&raw_commit, repository.get(), git_reference_target(head.get())) != 0) {
      return fail(library_error("the last commit cannot be read"));
    }
    const Commit commit(raw_commit);
    git_tree* raw_tree = nullptr;
    if (git_commit_tree(&raw_tree, commit.get()) != 0) {
      return fail(library_error("the last commit's files cannot be read"));
    }
    head_tree.reset(raw_tree);
  }
  // The slowest step comes last, after the cheaper reads have had their chance to fail. Running
  // out of time is no failure here; a real diff error discards the whole state.
  if (Status counted = count_changes(repository.get(), head_tree.get(), state, options, deadline);
      !counted) {
    return counted.failure();
  }
  return state;
}

}  // namespace

bool repository_states_available() {
  return true;
}

std::optional<StateOrError> read_repository_state(const std::string& path,
                                                  const StateOptions& options) {
  // The cheap file test comes first, so folders that are not working trees never reach the
  // library.
  if (!is_working_tree_top(path)) return std::nullopt;
  initialise_library();
  std::optional<StateOrError> state = read_state(path, options);
  git_error_clear();
  return state;
}

std::vector<std::pair<std::string, StateOrError>> read_repository_states(
    const std::vector<std::string>& paths, const StateOptions& options) {
  // One slot per path: each worker writes only the slots it has claimed, so no lock is needed and
  // the order of `paths` is kept.
  std::vector<std::optional<StateOrError>> states(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The reads fill every core for a moment; at the lowest priority they take only the time the
    // window's own work leaves, so typing in the board stays quick while they run.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    // The atomic increment gives each index to one worker, and a slow repository holds up only the
    // worker reading it. A worker ends at its first index past the end.
    for (std::size_t index = next++; index < paths.size(); index = next++) {
      states[index] = read_repository_state(paths[index], options);
    }
  };
  // Reading a working tree waits on the disk more than on the processor. The calling thread only
  // waits, so that its own priority stays as it was.
  const std::size_t workers = std::min<std::size_t>(
      paths.size(), std::clamp(2 * std::thread::hardware_concurrency(), 4U, 16U));
  {
    // Leaving this block joins the threads, so every slot is filled before the loop below reads
    // it.
    std::vector<std::jthread> threads;
    // Eight cores and 40 paths give 16 workers, 3 paths give 3, and no paths start none. An
    // unknown core count reads as 0 and is raised to 4.
    for (std::size_t i = 0; i < workers; ++i)
      threads.emplace_back(work);
  }

  std::vector<std::pair<std::string, StateOrError>> read;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    if (states[index]) read.emplace_back(paths[index], std::move(*states[index]));
  }
  return read;
}

}  // namespace velto::repos
