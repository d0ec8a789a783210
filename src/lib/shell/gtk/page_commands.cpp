#include "shell/gtk/page_commands.hpp"

#include <gio/gio.h>

#include <exception>
#include <string>
#include <utility>

#include "commands/command_table.hpp"

namespace velto::shell {
namespace {

// Marks the window whose command runs, for the commands that act on their window, until the
// command is done, even when it throws.
class ServingWindow {
 public:
  ServingWindow(DesktopHost& host, ShellWindow& window) : host_(host) {
    host_.set_serving(&window);
  }
  ~ServingWindow() { host_.set_serving(nullptr); }
  ServingWindow(const ServingWindow&) = delete;
  ServingWindow& operator=(const ServingWindow&) = delete;

 private:
  DesktopHost& host_;
};

// A command on its way through a worker thread.
struct WorkerCommand {
  DesktopHost* host;
  std::shared_ptr<mcp::SharedMcpState> mcp_state;
  std::string name;
  nlohmann::json arguments;
  std::shared_ptr<PageReply> reply;
  CommandResult result = fail("");
};

void run_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* command = static_cast<WorkerCommand*>(data);
  CommandContext context{*command->host, *command->mcp_state};
  // An exception must not end the window from a thread nobody catches on; the page hears of it
  // as it would from the main loop.
  try {
    command->result = CommandTable::standard().call(context, command->name, command->arguments);
  } catch (const std::exception& error) {
    command->result = fail(std::string(kUnhandledPageRequest) + error.what());
  }
  g_task_return_boolean(task, TRUE);
}

// On the main loop. The worker thread may drop the task last, and WebKit's reply must not be
// released there, so the reply leaves the command here.
void answer_from_worker(GObject*, GAsyncResult* task, gpointer) {
  auto* command = static_cast<WorkerCommand*>(g_task_get_task_data(G_TASK(task)));
  const std::shared_ptr<PageReply> reply = std::move(command->reply);
  reply->answer(command->result);
}

}  // namespace

void run_page_command(DesktopHost& host, std::shared_ptr<mcp::SharedMcpState> mcp_state,
                      ShellWindow& window, const nlohmann::json& message,
                      std::shared_ptr<PageReply> reply) {
  std::string name = string_member(message, "command");
  nlohmann::json arguments = message.value("args", nlohmann::json::object());
  const CommandTable& table = CommandTable::standard();
  const Command* command = table.find(name);
  if (command == nullptr || !command->runs_on_worker) {
    CommandContext context{host, *mcp_state};
    const ServingWindow serving(host, window);
    reply->answer(table.call(context, name, arguments));
    return;
  }

  auto* worker_command = new WorkerCommand{&host, std::move(mcp_state), std::move(name),
                                           std::move(arguments), std::move(reply)};
  GTask* task = g_task_new(nullptr, nullptr, answer_from_worker, nullptr);
  g_task_set_task_data(task, worker_command,
                       [](gpointer data) { delete static_cast<WorkerCommand*>(data); });
  g_task_run_in_thread(task, run_on_worker);
  g_object_unref(task);
}

}  // namespace velto::shell
