// The message table and the choice of language.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system_language.h"
#include "platform/texts.h"

namespace vp {
namespace {

// Covers ids 4096 to 4144 inclusive, switching language for each id. Both languages must load, but
// only the English text must be non-empty. The ids just outside the range give nullopt, and Text
// returns an empty string for them.
TEST(Texts, EveryIdentifierHasBothLanguages) {
    for (int id = 4096; id <= 4144; ++id) {
        SetSystemLanguage(kLanguageEnglish);
        const auto english = LoadText(id);
        SetSystemLanguage(kLanguageJapanese);
        const auto japanese = LoadText(id);
        ASSERT_TRUE(english) << id;
        ASSERT_TRUE(japanese) << id;
        EXPECT_FALSE(english->empty()) << id;
    }
    // The language is a process-wide setting, so it is put back to English before the boundary
    // checks and for later tests.
    SetSystemLanguage(kLanguageEnglish);
    EXPECT_EQ(LoadText(4095), std::nullopt);
    EXPECT_EQ(LoadText(4145), std::nullopt);
    EXPECT_EQ(Text(4145), "");
}

// Leading line breaks, inner spacing and punctuation must match exactly. The Japanese table may
// also hold English text, as "Resume" shows.
TEST(Texts, PiecesKeepTheirExactForm) {
    SetSystemLanguage(kLanguageEnglish);
    EXPECT_EQ(Text(TEXT_REPLACE_FILE_QUESTION), "\n\r\n\r would you like to replace the file ?");
    EXPECT_EQ(Text(TEXT_TOTAL_LIMIT_255), "Warn: The total file number in Voice Parlex !  can not exceed 255.");
    SetSystemLanguage(kLanguageJapanese);
    EXPECT_EQ(Text(TEXT_FREE_SPACE), "メモリ空き容量:");
    EXPECT_EQ(Text(TEXT_RESUME), "Resume");
    SetSystemLanguage(kLanguageEnglish);
}

// The cases show that a non-empty LC_ALL overrides the other two variables and LC_MESSAGES beats
// LANG. An empty value is skipped, and "C" or no value at all gives English.
TEST(SystemLanguageTest, ChosenFromTheLocaleAndTheOption) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    };
    const Case cases[] = {
        {"", "", "ja_JP.UTF-8", kLanguageJapanese},
        {"", "", "en_US.UTF-8", kLanguageEnglish},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", kLanguageJapanese},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", kLanguageEnglish},  // LC_ALL wins
        {"", "", "", kLanguageEnglish},
    };
    // setenv with overwrite 1 replaces the process environment, and the last case's values stay
    // set after the test.
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LC_MESSAGES", c.lcMessages, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(LanguageFromEnvironment(), c.expected) << c.lcAll << "/" << c.lcMessages << "/" << c.lang;
    }
    // Only "ja" and "en" are accepted; any other option gives nullopt.
    EXPECT_EQ(LanguageFromOption("ja"), kLanguageJapanese);
    EXPECT_EQ(LanguageFromOption("en"), kLanguageEnglish);
    EXPECT_EQ(LanguageFromOption("fr"), std::nullopt);
}

}  // namespace
}  // namespace vp
