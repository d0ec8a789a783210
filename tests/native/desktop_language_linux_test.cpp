// The first start's interface language: the desktop's locale, read as the C library reads it for
// messages, and the document `velto invoke load_config` answers with before anything is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/document.hpp"
#include "launch_fixture.hpp"
#include "program_run.hpp"
#include "support/desktop_language.hpp"
#include "test_support.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;

// Checks which interface language a locale name gives, which environment variable supplies that
// name, and that the desktop counts only until a document is stored. The first two tests call the
// functions directly, while the last runs the program and parses the document it prints. The tests
// that depend on the environment set it up through ScopedEnvironment before each question.
TEST(DesktopLanguage, ChineseLocalesOfEveryRegionGiveTheChineseInterface) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN.UTF-8", "zh-CN"}, {"zh_TW.UTF-8", "zh-CN"}, {"zh_HK.Big5-HKSCS", "zh-CN"},
      {"zh_SG", "zh-CN"},       {"zh", "zh-CN"},          {"zh_CN.GB18030@stroke", "zh-CN"},
      {"en_US.UTF-8", "en-US"}, {"de_DE.UTF-8", "en-US"}, {"zu_ZA.UTF-8", "en-US"},
      {"C.UTF-8", "en-US"},     {"POSIX", "en-US"},       {"zhx", "en-US"},
  };
  for (const auto& [locale, language] : cases)
    EXPECT_EQ(interface_language_for_locale(locale), language) << locale;
}

// The first variable that is set and not empty decides alone: with LC_MESSAGES en_GB.UTF-8 and
// LANG zh_CN.UTF-8 the answer is en-US, and LANG is not consulted.
TEST(DesktopLanguage, LcAllThenLcMessagesThenLang) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    const char* language;
  } cases[] = {
      {std::nullopt, std::nullopt, "zh_TW.UTF-8", "zh-CN"},
      {std::nullopt, "en_GB.UTF-8", "zh_CN.UTF-8", "en-US"},
      {"zh_CN.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "zh-CN"},
      {"", "zh_HK.UTF-8", "en_US.UTF-8", "zh-CN"},  // empty means unset
      {std::nullopt, std::nullopt, std::nullopt, "en-US"},
  };
  testing::ScopedEnvironment environment;
  for (const Case& c : cases) {
    for (const auto& [name, value] :
         {std::pair{"LC_ALL", c.lc_all}, std::pair{"LC_MESSAGES", c.lc_messages},
          std::pair{"LANG", c.lang}}) {
      // An absent value has to be unset explicitly, or the one from the previous case or from the
      // developer's desktop would decide.
      if (value) {
        environment.set(name, *value);
      } else {
        environment.unset(name);
      }
    }
    EXPECT_EQ(desktop_interface_language(), c.language)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " "
        << c.lang.value_or("-");
  }
}

TEST(DesktopLanguage, OnlyTheFirstStartFollowsTheDesktop) {
  testing::TemporaryFolder home;
  testing::ScopedEnvironment environment;
  // Both outrank LANG, which the steps below vary.
  environment.unset("LC_ALL");
  environment.unset("LC_MESSAGES");
  const fs::path file = home.path() / "com.velto.app" / "velto.json";
  const auto load = [&] {
    const auto outcome =
        testing::run_program(testing::velto_binary(), {"invoke", "load_config"}, home.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    const auto document = parse_document(outcome.out);
    EXPECT_TRUE(document) << outcome.out;
    // "unreadable" matches no expected language, so a bad document fails the comparison instead of
    // being dereferenced.
    return document ? document.value().appearance.language : std::string("unreadable");
  };

  environment.set("LANG", "zh_TW.UTF-8");
  EXPECT_EQ(load(), "zh-CN");
  environment.set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(load(), "en-US");
  EXPECT_FALSE(fs::exists(file)) << "nothing is written until the first save";

  // A stored document keeps its language whatever the desktop's.
  AppConfig stored = default_document();
  // The stored language must differ from the desktop's for the last check to mean anything: LANG
  // is still fr_FR.UTF-8, which gave en-US above, so zh-CN can only come from the file.
  ASSERT_EQ(stored.appearance.language, "zh-CN");
  fs::create_directories(file.parent_path());
  testing::write_bytes(file, document_file_text(stored));
  EXPECT_EQ(load(), "zh-CN");
}

}  // namespace
}  // namespace velto
