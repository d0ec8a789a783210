// Reader behaviour the reference cases do not reach: depth, strings and numbers in detail, and
// records read from already parsed values (how command arguments arrive).
#include <gtest/gtest.h>

#include <string>

#include "config/document.hpp"
#include "json/number_text.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace velto {
namespace {

// Checks how JSON text becomes values, records and error messages, and how numbers and documents
// are written out again. The string and number tables go through parse_error, which folds both
// results into one string, either "ok: " with the value in compact form or the error with its
// position, so good and bad input can share a table. Other tests hand whole texts to
// parse_document, or parse first and build a Project from the finished value, where the messages
// carry no line or column. The last two tests compare the indented and compact layouts of a
// document.
std::string parse_error(std::string_view text) {
  const auto value = json::parse_value(text);
  return value ? "ok: " + json::write_compact(value.value()) : value.error();
}

TEST(JsonReader, SkipsValuesUnderUnknownKeysAtAnyDepth) {
  // Deep enough that a reader using one nested call per bracket would be likely to run out of
  // stack.
  constexpr std::size_t depth = 1'000'000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  // The known key after the nested value shows that reading resumes at the right place once the
  // skipped value ends.
  const auto config = parse_document("{\"x\":" + nested + ",\"projects\":[]}");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config.value(), AppConfig{});

  // The five bytes {"x": come before the brackets, so the input ends at column depth + 5.
  const auto unbalanced = parse_document("{\"x\":" + std::string(depth, '['));
  ASSERT_FALSE(unbalanced.ok());
  EXPECT_EQ(unbalanced.error(),
            "EOF while parsing a list at line 1 column " + std::to_string(depth + 5));
}

// Unlike skipped values, values that are kept have a nesting limit: 127 open lists are accepted
// and the 128th bracket is refused. The braces fail much sooner, because the second one stands
// where a key has to be.
TEST(JsonReader, PlainValuesStopAtTheDepthLimit) {
  EXPECT_EQ(parse_error(std::string(1'000'000, '{')), "key must be a string at line 1 column 2");
  EXPECT_EQ(parse_error(std::string(1'000'000, '[')),
            "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, Strings) {
  const struct {
    std::string text;
    std::string outcome;
  } cases[] = {
      {R"("\ud83d\ude00")", "ok: \"\xF0\x9F\x98\x80\""},
      {R"("\u4e2d\u6587")", "ok: \"中文\""},
      {R"("\b\f\n\r\t\/")", R"(ok: "\b\f\n\r\t/")"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\uZZZZ")", "invalid escape at line 1 column 4"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_error(c.text), c.outcome) << c.text;
}

// Integers stay exact up to 18446744073709551615, the largest unsigned 64-bit value; one more
// turns into a floating point number, as does one below the smallest signed value. -0 becomes
// floating point too, since an integer would lose the sign. A number too small for a double is
// read as 0.0, but one too large is an error.
TEST(JsonReader, Numbers) {
  const struct {
    std::string text;
    std::string outcome;
  } cases[] = {
      {"0", "ok: 0"},
      {"-0", "ok: -0.0"},
      {"18446744073709551615", "ok: 18446744073709551615"},
      {"18446744073709551616", "ok: 1.8446744073709552e19"},
      {"-9223372036854775809", "ok: -9.223372036854776e18"},
      {"2.5E-3", "ok: 0.0025"},
      {"1e-400", "ok: 0.0"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_error(c.text), c.outcome) << c.text;
}

TEST(JsonReader, NumbersInMessagesAndOutput) {
  const struct {
    double value;
    const char* json;
    // Null where the plain form is not checked.
    const char* plain;
  } cases[] = {
      {100.0, "100.0", "100"},
      {-1500.0, "-1500.0", "-1500"},
      {1.25, "1.25", "1.25"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1e16, "1e16", "10000000000000000"},
      {1.5e300, "1.5e300", nullptr},
      {0.0001, "0.0001", "0.0001"},
      {1e-7, "1e-7", "0.0000001"},
      {-0.0, "-0.0", "-0"},
  };
  // The two forms differ on purpose: the JSON text keeps ".0" so that a whole number still reads
  // back as floating point, and switches to an exponent at 1e16, where the plain text writes out
  // the digits.
  for (const auto& c : cases) {
    EXPECT_EQ(json::float_json_text(c.value), c.json);
    if (c.plain) {
      EXPECT_EQ(json::float_plain_text(c.value), c.plain);
    }
  }
}

TEST(JsonReader, InvalidTypeNamesWhatWasFound) {
  const struct {
    // The whole input given to parse_document, not a title within it.
    std::string title;
    std::string message;
  } cases[] = {
      {R"("a\"b\n")", R"(invalid type: string "a\"b\n", expected struct AppConfig)"},
      {"-7", "invalid type: integer `-7`, expected struct AppConfig"},
      {"1e400", "number out of range"},
      {"nul", "EOF while parsing a value"},
      {"nulx", "expected ident"},
  };
  for (const auto& c : cases) {
    const auto config = parse_document(c.title);
    ASSERT_FALSE(config.ok()) << c.title;
    // Only the start is compared, because the position follows the message. The full error is
    // printed on a mismatch.
    EXPECT_EQ(config.error().substr(0, c.message.size()), c.message) << config.error();
  }
}

// A record can be read from an object or from an array in field order. In an array the fields
// after the fourth may be left off, but ["p","T"] stops at the missing third element, hence
// "invalid length 3". In an object description may be absent but not null, and when both id and
// title are missing, id is the one named.
TEST(RecordFromValue, FollowsTheRecordRules) {
  const struct {
    const char* value;
    const char* outcome;
  } cases[] = {
      {R"({"id":"p","title":"T","path":"/x"})", "ok"},
      {R"({"id":"p","path":"/x"})", "missing field `title`"},
      {R"({"path":"/x"})", "missing field `id`"},
      {R"({"id":"p","title":null,"path":"/x"})", "invalid type: null, expected a string"},
      {R"({"id":"p","title":"T","path":"/x","description":null})",
       "invalid type: null, expected a string"},
      {R"({"id":"p","title":"T","path":"/x","presets":{}})",
       "invalid type: map, expected a sequence"},
      {R"({"id":"p","title":1.5,"path":"/x"})",
       "invalid type: floating point `1.5`, expected a string"},
      {R"(["p","T","d","/x"])", "ok"},
      {R"(["p","T"])", "invalid length 3, expected struct Project with 11 elements"},
      {R"(["p","T","d","/x","u",null,null,null,null,[],null,"extra"])",
       "invalid length 12, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct Project"},
  };
  for (const auto& c : cases) {
    const auto value = json::parse_value(c.value);
    ASSERT_TRUE(value.ok()) << c.value;
    std::string outcome = "ok";
    try {
      // The record itself is not needed: read_value_as reports failure by throwing, so getting
      // past this call leaves the outcome at "ok".
      json::read_value_as<Project>(value.value());
    } catch (const json::JsonError& error) {
      outcome = error.message();
    }
    EXPECT_EQ(outcome, c.outcome) << c.value;
  }
}

TEST(ConfigurationDocument, DefaultDocumentTextReadsBackUnchanged) {
  const std::string text = document_file_text(default_document());
  // The search starts at index 2 to step over the newline after the opening brace, so the cut
  // falls at the end of the second line.
  EXPECT_EQ(text.substr(0, text.find('\n', 2) + 1), "{\n  \"projects\": [],\n");
  EXPECT_EQ(text.back(), '}');
  // Together with the check above, this fixes the ending: the closing brace has a line to itself
  // and no newline after it.
  EXPECT_EQ(text[text.size() - 2], '\n');
  const auto read = parse_document(text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), default_document());
  EXPECT_EQ(read.value().default_terminal_id, "cmd");
  EXPECT_EQ(read.value().terminal, (TerminalConfig{"cmd", "cmd.exe"}));
}

TEST(ConfigurationDocument, CompactFormMatchesTheFileLayout) {
  AppConfig config;
  // The values are given by position, so a change to the order of Project's members has to be made
  // here too. The empty iconColor and editorId are written as null, while the last member, also
  // empty here, does not appear in the expected text.
  config.projects.push_back({"p",
                             "标题",
                             "",
                             "/x",
                             "",
                             "bot",
                             std::nullopt,
                             std::nullopt,
                             "c",
                             {{"s", "Start", "npm start"}},
                             "s",
                             std::nullopt});
  const std::string compact = document_compact_text(config);
  const std::string expected_start =
      R"({"projects":[{"id":"p","title":"标题","description":"","path":"/x","url":"",)"
      R"("icon":"bot","iconColor":null,"editorId":null,"categoryId":"c","presets":[{"id":"s",)"
      R"("name":"Start","command":"npm start"}],"defaultPresetId":"s"}],"categories":[{"id":)";
  // Just the start is compared, as the categories that follow are the defaults of AppConfig.
  EXPECT_EQ(compact.substr(0, expected_start.size()), expected_start);
  // Dropping the blanks and newlines outside strings from the indented text must give the compact
  // text, so both layouts hold the same keys and values in the same order.
  std::string spread = document_file_text(config);
  std::string squeezed;
  bool in_string = false;
  for (std::size_t i = 0; i < spread.size(); ++i) {
    const char c = spread[i];
    if (c == '"' && (i == 0 || spread[i - 1] != '\\')) in_string = !in_string;
    // The blank in "npm start" lies inside a string and is kept.
    if (!in_string && (c == '\n' || c == ' ')) continue;
    squeezed += c;
  }
  EXPECT_EQ(squeezed, compact);
}

}  // namespace
}  // namespace velto
