// The reader's reference cases: each folder holds input.json and expected.txt. The cases kept in
// the repository run always; a shared case folder beside the checkout adds its cases (and wins
// for a case of the same name), so new cases count without code changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "config/document.hpp"
#include "config/store.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// Runs folders of stored input and expected output as one parameterized test. collect_cases finds
// the folders, and gtest makes a test of each one, named by case_name. The test splits
// expected.txt into a verdict and a text, then sends the input through the plain value reader or
// the configuration reader, depending on the kind. Accepted input is written out again and
// compared with the text; refused input must give that text as its error.
struct VectorCase {
  std::string kind;  // "config" or "value"
  std::string name;
  fs::path folder;
};

std::vector<VectorCase> collect_cases() {
  // Keyed by kind and name, so a later root replaces an earlier folder with the same key, and the
  // cases come out sorted whatever order the file system lists them in.
  std::map<std::pair<std::string, std::string>, fs::path> found;
  for (const fs::path& root :
       {testing::test_data_dir() / "vectors", testing::shared_vectors_dir()}) {
    for (const char* kind : {"config", "value"}) {
      std::error_code error;
      // With the error code, a root or kind folder that does not exist gives an empty loop instead
      // of an exception.
      for (const auto& entry : fs::directory_iterator(root / kind, error)) {
        if (fs::exists(entry.path() / "input.json")) {
          found[{kind, entry.path().filename().string()}] = entry.path();
        }
      }
    }
  }
  std::vector<VectorCase> cases;
  for (const auto& [key, folder] : found)
    cases.push_back({key.first, key.second, folder});
  return cases;
}

// gtest calls this to show the parameter in its output; it has to be in the namespace of
// VectorCase to be found.
void PrintTo(const VectorCase& vector, std::ostream* out) {
  *out << vector.folder.string();
}

struct Expectation {
  std::string verdict;  // "ok", "error" or "utf8-error"
  std::string text;
};

Expectation read_expectation(const fs::path& folder) {
  const std::string content = testing::read_bytes(folder / "expected.txt");
  const auto newline = content.find('\n');
  if (newline == std::string::npos) return {content, ""};
  // The rest is kept byte for byte, so a newline at the end of expected.txt counts as part of the
  // expected text.
  return {content.substr(0, newline), content.substr(newline + 1)};
}

class VectorTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(VectorTest, MatchesExpectedOutcome) {
  const VectorCase& vector = GetParam();
  const Expectation expected = read_expectation(vector.folder);
  const fs::path input = vector.folder / "input.json";

  if (vector.kind == "value") {
    const auto value = json::parse_value(testing::read_bytes(input));
    if (expected.verdict == "ok") {
      ASSERT_TRUE(value.ok()) << value.error();
      EXPECT_EQ(json::write_compact(value.value()), expected.text);
    } else {
      ASSERT_FALSE(value.ok()) << json::write_compact(value.value());
      EXPECT_EQ(value.error(), expected.text);
    }
    return;
  }

  // Reading the file is a step of its own that can fail before any parsing, which is what the
  // "utf8-error" verdict expects.
  const auto text = read_text_file(input);
  if (expected.verdict == "utf8-error") {
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), expected.text);
    return;
  }
  ASSERT_TRUE(text.ok()) << text.error();
  const auto config = parse_document(text.value());
  if (expected.verdict == "ok") {
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(document_file_text(config.value()), expected.text);
  } else {
    // Stops on a misspelled verdict instead of treating it as an expected error.
    ASSERT_EQ(expected.verdict, "error");
    ASSERT_FALSE(config.ok()) << document_file_text(config.value());
    EXPECT_EQ(config.error(), expected.text);
  }
}

std::string case_name(const ::testing::TestParamInfo<VectorCase>& info) {
  std::string name = info.param.kind + "_" + info.param.name;
  // gtest allows letters, digits and underscores in test names, so "big-int" of kind value becomes
  // value_big_int. Names must stay distinct after this replacement.
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Vectors, VectorTest, ::testing::ValuesIn(collect_cases()), case_name);

}  // namespace
}  // namespace velto
