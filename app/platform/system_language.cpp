#include "system_language.h"

#include <cstdlib>
#include <string>

namespace vp {
namespace {

int g_language = kLanguageEnglish;

// The first of the variables that is set and not empty decides, as the C
// library does when it picks the message locale.
std::string MessageLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace

int LanguageFromEnvironment() {
    return MessageLocale().starts_with("ja") ? kLanguageJapanese : kLanguageEnglish;
}

std::optional<int> LanguageFromOption(std::string_view option) {
    if (option == "en") {
        return kLanguageEnglish;
    }
    if (option == "ja") {
        return kLanguageJapanese;
    }
    return std::nullopt;
}

int SystemLanguage() { return g_language; }

void SetSystemLanguage(int languageId) { g_language = languageId; }

}  // namespace vp
