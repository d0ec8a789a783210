// Load and save throughput of the configuration document, beside nlohmann/json on the same
// text in the same run. Prints figures; judges nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/store.hpp"
#include "support/files.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the document from the index alone, so the same project count gives the same projects on
// each run. Zero or a negative count adds none and leaves the default document plus one editor.
velto::AppConfig generated_document(int project_count) {
  velto::AppConfig config = velto::default_document();
  // The even-numbered projects below refer to this editor by its id.
  config.editors.push_back({"code", "VS Code", "code", {"{path}"}});
  for (int i = 0; i < project_count; ++i) {
    const std::string n = std::to_string(i);
    velto::Project project;
    // Pads the index to the twelve digits of the last group: 42 becomes ten zeros and "42". The
    // min keeps the unsigned subtraction from wrapping if the index were longer.
    project.id =
        "3f2b8c1e-5d4a-4e7b-9c2d-" + std::string(12 - std::min<std::size_t>(12, n.size()), '0') + n;
    // Multi-byte titles here and quotes in the description make UTF-8 handling and escaping part
    // of the measured work.
    project.title = i % 3 == 0 ? "项目 " + n : "Project " + n;
    project.description = "A service that does \"useful\" things, number " + n;
    project.path = "/home/user/src/team/project-" + n;
    // Ports repeat after 1000 projects: index 1234 gives 3234.
    project.url = "http://localhost:" + std::to_string(3000 + i % 1000);
    project.icon = "folder-code";
    project.icon_color = "#3b82f6";
    if (i % 2 == 0) project.editor_id = "code";
    project.category_id = i % 2 ? "category-1" : "category-2";
    project.presets = {{"start-" + n, "Start", "npm run dev"},
                       {"build-" + n, "Build", "npm run build && npm test -- --watch=false"}};
    // Must equal the id of the first preset above.
    project.default_preset_id = "start-" + n;
    config.projects.push_back(std::move(project));
  }
  return config;
}

// Best of several runs, in seconds: the least disturbed measurement of the same work.
double best_seconds(int runs, const std::function<void()>& work) {
  // Larger than any real run, so the first measurement replaces it.
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Lets save_config run without a window: it answers the folder it was given and discards events
// and background colours.
class FixedHost : public velto::Host {
 public:
  explicit FixedHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
  velto::Result<std::filesystem::path> config_folder() const override { return folder_; }
  void emit(std::string_view, const nlohmann::json&) override {}
  void set_window_background(double, double, double, double) override {}

 private:
  std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  const int project_count = argc > 1 ? std::atoi(argv[1]) : 10000;
  constexpr int kRuns = 15;
  // The process id keeps runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velto-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  FixedHost host(folder);

  const velto::AppConfig config = generated_document(project_count);
  const std::string text = velto::document_file_text(config);
  // Puts in place the file that the load measurement reads.
  if (!velto::save_config(host, config)) return 1;
  const std::filesystem::path file = folder / "velto.json";
  // Decimal megabytes of Velto's own text. Every rate below divides this one size, so rates
  // compare as times do.
  const double megabytes = static_cast<double>(text.size()) / 1e6;

  // Collects something from the results and decides the exit code, so the measured parsing and
  // writing cannot be optimized away.
  std::size_t sink = 0;
  const double load = best_seconds(kRuns, [&] {
    auto loaded = velto::read_text_file(file);
    auto parsed = velto::parse_document(loaded.value());
    sink += parsed.value().projects.size();
  });
  const double parse_only =
      best_seconds(kRuns, [&] { sink += velto::parse_document(text).value().projects.size(); });
  // Declared outside the lambda because the dump measurement below writes the tree of the last
  // parse.
  nlohmann::json dom;
  const double nlohmann_parse = best_seconds(kRuns, [&] {
    dom = nlohmann::json::parse(text);
    sink += dom.size();
  });
  const double serialize =
      best_seconds(kRuns, [&] { sink += velto::document_file_text(config).size(); });
  const double nlohmann_dump = best_seconds(kRuns, [&] { sink += dom.dump(2).size(); });
  const double save = best_seconds(kRuns, [&] {
    // A failed save would be timed as a fast one, so it ends the program.
    if (!velto::save_config(host, config)) std::abort();
  });

  auto rate = [&](double seconds) { return megabytes / seconds; };
  std::printf("configuration document: %d projects, %.2f MB of file text\n", project_count,
              megabytes);
  std::printf("%-44s %9.1f MB/s\n", "velto load (read file + parse + records)", rate(load));
  std::printf("%-44s %9.1f MB/s\n", "velto parse + records (text in memory)", rate(parse_only));
  std::printf("%-44s %9.1f MB/s\n", "nlohmann parse (untyped, text in memory)",
              rate(nlohmann_parse));
  std::printf("%-44s %9.1f MB/s\n", "velto write file text (in memory)", rate(serialize));
  std::printf("%-44s %9.1f MB/s\n", "nlohmann dump(2) (in memory)", rate(nlohmann_dump));
  std::printf("%-44s %9.1f MB/s\n", "velto save_config (atomic, flushed to disk)", rate(save));
  // The other library's time over Velto's: 30 ms against 20 ms prints 1.50x, so above 1 Velto is
  // faster.
  std::printf("ratio load / nlohmann parse:   %.2fx (goal >= 1.5x)\n", nlohmann_parse / load);
  std::printf("ratio write / nlohmann dump:   %.2fx (goal >= 1.0x)\n", nlohmann_dump / serialize);
  std::printf("ratio save_config / nlohmann dump: %.2fx (includes the disk flush)\n",
              nlohmann_dump / save);
  std::filesystem::remove_all(folder);
  // Inverted for the exit code: a sink above zero returns 0, success.
  return sink == 0;
}
