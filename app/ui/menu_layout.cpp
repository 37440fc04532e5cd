/*
 * Holds the menu texts and the order of items in each menu. `MenuText` looks a command id up in
 * `kCommandTexts` and picks the English or Japanese text. The layout functions give each menu's
 * title and its ids in order, with `kSeparator` between groups, and the window turns each id into
 * an action through `MenuText`. The language is checked again on every call.
 */
#include "menu_layout.h"

#include <array>

#include "command_ids.h"
#include "platform/system_language.h"

namespace vp::ui {
namespace {

struct CommandText {
    int command;
    const char* english;
    const char* japanese;
};

// Commands shared by the menu bar and both context menus, such as `CMD_CUT`, have one entry and so
// one text. An "&" marks the letter Qt underlines as the keyboard mnemonic.
constexpr std::array<CommandText, 23> kCommandTexts{{
    {CMD_OPEN, "Open", "開く"},
    {CMD_PROPERTIES, "Properties", "プロパティ"},
    {CMD_RETURN, "Return", "戻る"},
    {CMD_CLOSE, "Close", "閉じる"},
    {CMD_CUT, "Cut", "切り取り"},
    {CMD_COPY, "Copy", "コピー"},
    {CMD_PASTE, "Paste", "貼り付け"},
    {CMD_ERASE_FILE, "Erase File", "ファイル消去"},
    {CMD_ERASE_FOLDER, "Erase Folder", "フォルダ消去"},
    {CMD_ERASE_ALL, "Erase All", "全消去"},
    {CMD_FORMAT, "Format", "フォーマット"},
    {CMD_ABOUT, "Voice Parlex! Information", "バージョン情報"},
    {CMD_USER_MANUAL, "User Manual", "ユーザ－マニュアル"},
    {CMD_RECORDER_SAVE, "&Save", "保存"},
    {CMD_RECORDER_ERASE, "Erase", "消去"},
    {CMD_RECORDER_OPEN, "Open", "開く"},
    {CMD_RECORDER_PROPERTIES, "&Properties", "プロパティ"},
    {CMD_LOCAL_OPEN, "Open", "開く"},
    {CMD_LOCAL_NEW_FOLDER, "New Folder", "新しいフォルダ"},
    {CMD_LOCAL_RENAME, "Rename", "名前の変更"},
    {CMD_LOCAL_ERASE, "Erase", "消去"},
    {CMD_LOCAL_PROPERTIES, "Properties", "プロパティ"},
    {CMD_IMPORT_AUDIO, "Import Audio...", "音声の取り込み..."},
}};

// Asks the system language at each call, so texts follow it at the time a menu is built.
std::string InLanguage(const char* english, const char* japanese) {
    return IsJapanese() ? japanese : english;
}

}  // namespace

std::string MenuText(int command) {
    // Linear search over the 23 entries; an id with no entry gets an empty text.
    for (const CommandText& text : kCommandTexts) {
        if (text.command == command) {
            return InLanguage(text.english, text.japanese);
        }
    }
    return {};
}

std::vector<MenuLayout> MainMenuLayout() {
    return {
        {InLanguage("&File", "ファイル(&F)"),
         {CMD_OPEN, CMD_PROPERTIES, CMD_RETURN, kSeparator, CMD_IMPORT_AUDIO, kSeparator,
          CMD_CLOSE}},
        {InLanguage("&Edit", "編集(&E)"), {CMD_CUT, CMD_COPY, CMD_PASTE}},
        {InLanguage("E&rase", "消去(&r)"),
         {CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL, kSeparator, CMD_FORMAT}},
        {InLanguage("&Help", "ヘルプ(&H)"), {CMD_ABOUT, CMD_USER_MANUAL}},
    };
}

MenuLayout RecorderContextMenuLayout() {
    // These captions are fixed strings in both languages, while the items still get their texts
    // through `MenuText`.
    return {"Vortane RUD",
            {CMD_RECORDER_OPEN, CMD_RECORDER_SAVE, kSeparator, CMD_CUT, CMD_COPY, CMD_PASTE,
             kSeparator, CMD_RECORDER_ERASE, kSeparator, CMD_RECORDER_PROPERTIES}};
}

MenuLayout LocalContextMenuLayout() {
    return {
        "Local Disk",
        {CMD_LOCAL_OPEN, kSeparator, CMD_CUT, CMD_COPY, CMD_PASTE, kSeparator, CMD_LOCAL_NEW_FOLDER,
         CMD_LOCAL_RENAME, CMD_LOCAL_ERASE, kSeparator, CMD_LOCAL_PROPERTIES}};
}

DeviceMenuTexts SimulatorMenuTexts() {
    if (IsJapanese()) {
        // The order is title, plug-in item, unplug item, matching the fields of `DeviceMenuTexts`.
        return {"デバイス(&D)", "レコーダーを接続", "レコーダーを取り外す"};
    }
    return {"&Device", "Plug In Recorder", "Unplug Recorder"};
}

}  // namespace vp::ui
