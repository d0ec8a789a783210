/*
 * Runs a program as a child process whose standard output and error feed two pipes, and gathers
 * both texts and the exit code. The child redirects its descriptors, sets its environment and
 * folder and then becomes the program. The parent closes its write ends, drains the pipes through
 * drain and reaps the child last.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "program_run.hpp"

namespace velto::testing {
namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(fd);
  return text;
}

}  // namespace

ProgramOutcome run_program(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& config_home,
                           const std::optional<std::filesystem::path>& current_folder) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    if (current_folder && chdir(current_folder->c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without flushing the stdio buffers copied from
    // the parent, which would otherwise be printed twice.
    _exit(127);
  }
  // read reports the end only once no write end is open, so with these copies left open drain
  // would never return.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramOutcome outcome;
  // Output is small; reading one pipe fully before the other cannot block the child.
  outcome.out = drain(out_pipe[0]);
  outcome.err = drain(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1.
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace velto::testing
