// The language the application speaks, chosen once at start-up: Japanese
// (1041) or English (1033). Read from the locale, overridable by --lang.
#pragma once

#include <optional>
#include <string_view>

namespace vp {

inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageJapanese = 1041;

// 1041 when LC_ALL, else LC_MESSAGES, else LANG begins with "ja"; 1033 otherwise.
int LanguageFromEnvironment();

// "en" -> 1033, "ja" -> 1041, anything else -> nothing.
std::optional<int> LanguageFromOption(std::string_view option);

// The language stored at start-up (1033 until set).
int SystemLanguage();
void SetSystemLanguage(int languageId);

inline bool IsJapanese() { return SystemLanguage() == kLanguageJapanese; }

}  // namespace vp
