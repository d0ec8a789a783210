// The agent server's request handling on arbitrary bytes, read as a request: a first line with
// the method and the target, header lines "Name: value", an empty line, then the body (no empty
// line: the body could not be read). Both HTTP decisions and the JSON-RPC dispatch run, with
// tools working on a small document that is put back before every input.
//
// The tools load and save through the host's configuration folder, so the folder lives in
// memory (/dev/shm, else the temporary folder) and is removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/store.hpp"
#include "fuzz_check.hpp"
#include "host.hpp"
#include "json/value.hpp"
#include "mcp/http.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velto::fuzz::require;
using velto::mcp::HttpRequest;
using velto::mcp::HttpResponse;

// Both calls in the entry point must get this same port, or their answers could not be compared.
constexpr std::uint16_t kPort = 52501;

// The document holds uneven records on purpose of coverage: p1 names a category that is not in the
// document, and p2 has no category, editor or commands and a path under the home folder. Tools
// thus meet dangling and absent references without the input having to create them.
constexpr std::string_view kDocument = R"({
  "projects": [
    {"id": "p1", "title": "Shop", "path": "/srv/shop", "categoryId": "category-1",
     "editorId": "code", "presets": [{"id": "s1", "name": "Start", "command": "npm start"}],
     "defaultPresetId": "s1"},
    {"id": "p2", "title": "Notes", "path": "~/notes"}
  ],
  "editors": [{"id": "code", "name": "VS Code", "command": "code", "args": ["{path}"]}],
  "defaultEditorId": "code"
})";

// The overload with an error code makes a missing /dev/shm a plain false instead of an exception.
fs::path memory_folder() {
  std::error_code error;
  const fs::path shared_memory = "/dev/shm";
  return fs::is_directory(shared_memory, error) ? shared_memory : fs::temp_directory_path();
}

// Stands in for the desktop: tools load and save in a real folder, while events and window changes
// go nowhere. The object owns the folder, creating it in the constructor and removing it in the
// destructor.
class MemoryFolderHost : public velto::Host {
 public:
  // The process id in the name keeps fuzzers that run side by side from overwriting each other's
  // document.
  MemoryFolderHost() : folder_(memory_folder() / ("velto-fuzz-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
  }
  ~MemoryFolderHost() override {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  velto::Result<fs::path> config_folder() const override { return folder_; }
  void emit(std::string_view, const json&) override {}
  void set_window_background(double, double, double, double) override {}

  void reset_document() const {
    // The stream is a temporary that closes at the end of this statement, so the text has left its
    // buffer before a tool opens the file. Truncating drops what is left of a longer document from
    // the input before.
    std::ofstream(folder_ / "velto.json", std::ios::binary | std::ios::trunc) << kDocument;
  }

 private:
  fs::path folder_;
};

MemoryFolderHost& host() {
  // Created at the first input and destroyed at normal exit, which is when the folder is removed.
  static MemoryFolderHost memory_host;
  return memory_host;
}

// Cuts the first line off text and returns it without its LF or CR LF. "A: b\r\nrest" gives "A: b"
// and leaves "rest"; with no line break the whole text is the line and nothing is left, so a loop
// over it ends. The result is a view into the same bytes.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

struct FuzzedRequest {
  HttpRequest request;
  // The body starts as a failure and stays one unless read_request meets the empty line, so
  // truncated inputs exercise the unreadable body.
  velto::mcp::BodyResult body = velto::fail("the body could not be read");
};

// Accepts any bytes, since odd requests are the point. "POST /mcp\nHost: x\n\n{}" gives the method
// POST, the target /mcp, one header and the body "{}".
FuzzedRequest read_request(std::string_view text) {
  FuzzedRequest fuzzed;
  const std::string_view first = take_line(text);
  const std::size_t blank = first.find(' ');
  fuzzed.request.method = first.substr(0, blank);
  // Without a space the whole line is the method and the target keeps its initial value.
  if (blank != std::string_view::npos) fuzzed.request.target = first.substr(blank + 1);
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (line.empty()) {
      // All that remains is the body, line breaks included. Nothing after the empty line gives an
      // empty body that was read, which differs from a body that could not be.
      fuzzed.body = std::string(text);
      break;
    }
    const std::size_t colon = line.find(':');
    // A line without a colon becomes a header with the whole line as its name and an empty value.
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    while (value.starts_with(' '))
      value.remove_prefix(1);
    fuzzed.request.headers.emplace_back(line.substr(0, colon), value);
  }
  return fuzzed;
}

std::optional<json> json_body(const HttpResponse& response) {
  if (response.content_type != "application/json") return std::nullopt;
  auto value = velto::json::parse_value(response.body);
  require(value.ok(), "a JSON response carries valid JSON");
  return value.value();
}

void check_before_body(const HttpResponse& response) {
  // The set leaves out 400, the status that check_rpc_answer expects for a body that is unreadable
  // or not a message.
  static const std::set<unsigned> kStatuses = {200, 204, 403, 404, 405, 415};
  require(kStatuses.contains(response.status), "an answer before the body has a known status");
  if (response.status == 204) {
    require(response.content_type == "text/plain" && response.body.empty(),
            "a preflight answer is empty text");
  } else {
    require(json_body(response)->is_object(), "an answer before the body is a JSON object");
  }
}

// The checks narrow step by step: an empty 202 ends first, then an unreadable body, then any other
// 400. The later ones read the parsed request, so they have to stay below these returns.
void check_rpc_answer(const HttpResponse& response, const velto::mcp::BodyResult& body) {
  static const std::set<unsigned> kStatuses = {200, 202, 400};
  require(kStatuses.contains(response.status), "an answer to a body has a known status");
  if (response.status == 202) {
    require(response.content_type == "text/plain" && response.body.empty(),
            "an accepted notification gets an empty answer");
    return;
  }
  const json answer = *json_body(response);
  require(answer.is_object() && answer.value("jsonrpc", "") == "2.0",
          "an answer is a JSON-RPC object");
  // Comparing the two flags with != demands exactly one of them: both together fail as surely as
  // neither.
  require(answer.contains("result") != answer.contains("error"),
          "an answer carries a result or an error");
  if (!body) {
    require(response.status == 400, "a body that could not be read is refused");
    return;
  }
  const auto parsed = velto::json::parse_value(body.value());
  if (parsed && !parsed.value().is_object()) {
    // The defaults make an answer without an error or a code yield 0, which fails the requirement
    // instead of throwing. -32600 is JSON-RPC's code for an invalid request.
    require(
        response.status == 400 && answer.value("error", json::object()).value("code", 0) == -32600,
        "a batch or a bare value is an invalid request");
  }
  if (response.status == 400) return;
  const json& request = parsed.value();
  require(answer.contains("id") && answer["id"] == request["id"], "an answer carries the id");
  // The default is a JSON value, so a method of any type can be compared; a string default would
  // make value() throw when the input gives a number there.
  const bool tool_call = request.value("method", json()) == "tools/call" &&
                         request.contains("params") && answer.contains("result");
  if (tool_call) {
    const json& result = answer["result"];
    require(result.is_object() && result.contains("content") && result["content"].is_array() &&
                result.contains("isError") && result["isError"].is_boolean(),
            "a tool's answer is content with an error mark");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzedRequest fuzzed =
      read_request(std::string_view(reinterpret_cast<const char*>(data), size));
  // Tools may have changed the file during the input before; starting afresh lets a failing input
  // be reproduced by itself.
  host().reset_document();

  // The decision is taken once directly and once inside handle_http_request, so the two can be
  // held against each other below.
  const std::optional<HttpResponse> before = velto::mcp::answer_before_body(fuzzed.request, kPort);
  bool body_read = false;
  const HttpResponse handled = velto::mcp::handle_http_request(
      fuzzed.request,
      [&] {
        // Records that the handler asked for the body, which it should do exactly when the first
        // decision gave no answer.
        body_read = true;
        return fuzzed.body;
      },
      host(), kPort);
  require(body_read == !before.has_value(), "the body is read only when the checks pass");
  if (before) {
    // For a POST to /mcp the header checks may refuse with 403 or 415; any other early status
    // would mean that a proper request was cut off before its body.
    require(fuzzed.request.method != "POST" || fuzzed.request.target != "/mcp" ||
                before->status == 403 || before->status == 415,
            "a JSON-RPC POST is answered before its body only when it is refused");
    require(handled == *before, "handling answers as the decision before the body");
    check_before_body(handled);
  } else {
    require(fuzzed.request.method == "POST" && fuzzed.request.target == "/mcp",
            "only a JSON-RPC POST reaches the body");
    check_rpc_answer(handled, fuzzed.body);
  }
  // Loading goes through the same store the tools use, so a document they saved in a form it
  // cannot read back shows up at the input that caused it.
  const auto stored = velto::load_config(host());
  require(stored.ok(), "whatever the tools saved loads as a document");
  return 0;
}
