// The message table: every text the application shows that has an English and
// a Japanese form, by its identifier (4096..4144). The Japanese form is stored
// under the identifier plus 8192, as the string resources always were.
#pragma once

#include <optional>
#include <string>

namespace vp {

enum TextId : int {
    TEXT_ABOUT_CAPTION = 4096,
    TEXT_FREE_SPACE = 4097,
    TEXT_CONNECTED = 4098,
    TEXT_CANNOT_DETECT = 4099,
    TEXT_INIT_FAILED = 4100,
    TEXT_UNPLUGGED = 4101,
    TEXT_SELECT_FILE_FIRST = 4102,
    TEXT_SELECT_DESTINATION_FIRST = 4103,
    TEXT_SELECT_FOLDER_OR_FILE_FIRST = 4104,
    TEXT_CONFIRM_DELETE = 4105,
    TEXT_DELETE_FILES_IN_THE = 4106,
    TEXT_FOLDERS_QUESTION = 4107,
    TEXT_DELETE_THE = 4108,
    TEXT_FILES_QUESTION = 4109,
    TEXT_DELETE_FOLDER_SURE = 4110,
    TEXT_DELETE_FILE = 4111,
    TEXT_DELETE_MESSAGES_IN = 4112,
    TEXT_LOCKED_FILES_IN = 4113,
    TEXT_DELETE_THEM_QUESTION = 4114,
    TEXT_CONFIRM = 4115,
    TEXT_FOLDER_CONTAINS_FILE = 4116,
    TEXT_REPLACE_FILE_QUESTION = 4117,
    TEXT_NO_ENOUGH_SPACE = 4118,
    TEXT_FOLDER_LIMIT_100 = 4119,
    TEXT_TOTAL_LIMIT_255 = 4120,
    TEXT_NON_VOICE_FILE = 4121,
    TEXT_RECORDER_CONTAINS_FILE = 4122,
    TEXT_RECORDER_REPLACE_QUESTION = 4123,
    TEXT_FORMAT_QUESTION = 4124,
    TEXT_NOT_CONNECTED = 4125,
    TEXT_FORMAT_CAPTION = 4126,
    TEXT_PAUSE = 4127,
    TEXT_RESUME = 4128,
    TEXT_NAME = 4129,
    TEXT_LOCATION = 4130,
    TEXT_TYPE = 4131,
    TEXT_VOICE_LENGTH = 4132,
    TEXT_PROPERTIES = 4133,
    TEXT_FOLDER_QUESTION_END = 4134,
    TEXT_ITEMS_QUESTION = 4135,
    TEXT_QUESTION_MARK = 4136,
    TEXT_WARN_THE_FILE = 4137,
    TEXT_IS_LOCKED = 4138,
    TEXT_RUD_CONTAINS_FILE = 4139,
    TEXT_RUD_REPLACE_QUESTION = 4140,
    TEXT_INVALID_FILE_FORMAT = 4141,
    TEXT_FLASH_FILES_ERROR = 4142,
    TEXT_SIZE = 4143,
    TEXT_NAME_EXISTS = 4144,
};

inline constexpr int kJapaneseTextOffset = 8192;

// The text of `id` in the system language (UTF-8), or nothing when the table
// has no text under that identifier.
std::optional<std::string> LoadText(int id);

// The same, never empty-handed: a missing text gives "" (callers then show an
// empty message, as the message boxes always did).
std::string Text(int id);

}  // namespace vp
