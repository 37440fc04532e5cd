/*
 * Looks a message up by identifier in a fixed table of English and Japanese pairs, picking the
 * column by the language set at start-up. Text turns a missing identifier into an empty string.
 */
#include "texts.h"

#include <array>

#include "system_language.h"

namespace vp {
namespace {

// Both forms share one id. The Japanese column is chosen at lookup time rather than stored under a
// separate id.
struct TextPair {
    int id;
    const char* english;
    const char* japanese;
};

// The entries follow TextId from 4096 to 4144. Some entries are fragments whose form in one
// language is only a blank or a "?". Such a text is still found and returned, not treated as
// missing.
constexpr std::array<TextPair, 49> kTexts{{
    {4096, "About Voice Parlex!", "バージョン情報"},
    {4097, "Free space:", "メモリ空き容量:"},
    {4098, "connected.", "が接続されました。"},
    {4099, "Can not detect the device, please check the connection.",
     "VPを接続できませんでした。VPをパソコンから取り外し、もう一度接続してください。"},
    {4100, "Initialization failed", "接続について"},
    {4101, "Voice Parlex! unplugged.", "Voice Parlex! の接続が解除されました。"},
    {4102, "Please select file first.", "ファイルを選択して下さい。"},
    {4103, "Please select destination folder first.", "データの保存先を選択して下さい。"},
    {4104, "Please select folder or file first.", "フォルダを選択して下さい。"},
    {4105, "Confirm delete", "削除"},
    {4106, "Would you delete the files in the ", "選択した"},
    {4107, "folders ?", "フォルダ内のデータ全て削除しますか？\n"},
    {4108, "Would you delete the ", "選択した"},
    {4109, "files ?", "ファイルを全て削除しますか？"},
    {4110, "Are you sure you want to delete the folder ", " "},
    {4111, "Would you delete the file ", "ファイルを削除しますか？"},
    {4112, "Would you delete the messages in ", "選択した"},
    {4113, "There 're locked files in ", " "},
    {4114, ", would you delete them ?", "フォルダ内にロックされたデータがあります。削除しますか？"},
    {4115, "Confirm", "確認"},
    {4116, "This folder already contains a file named ", " "},
    {4117, "\n\r\n\r would you like to replace the file ?", "ファイルは既に存在します。置き換えますか？"},
    {4118, "No enough space on Voice Parlex!", "メモリ不足です。"},
    {4119, "Warn: The total file number in one folder can not exceed 100.",
     "1フォルダー内のデータ保存は100件までです。"},
    {4120, "Warn: The total file number in Voice Parlex !  can not exceed 255.",
     "Voice Parlex !内のデータ保存は255件までです。"},
    {4121, "Warn: Can not copy non-voice files to Folder A,B,C,D.",
     "このファイルはA,B,C,Dフォルダには保存できません。"},
    {4122, "Voice Parlex! already contains a file named ", "Voice　Parlex！内には既に "},
    {4123, " would you like to replace the file ?", " ファイルが存在します。置き換えますか？"},
    {4124, "Would you format the Voice Parlex ! ?",
     "Voice　Parlex!内のデータをフォーマットしますか？　データは全て削除されます。"},
    {4125, "not connected.", "が接続されていません。"},
    {4126, "FORMAT Voice Parlex !", "フォーマット"},
    {4127, "Pause", "一時停止"},
    {4128, "Resume", "Resume"},
    {4129, "Name", "ファイル名"},
    {4130, "Location", "保存場所"},
    {4131, "Type", "録音モード"},
    {4132, "Voice Length", "録音時間"},
    {4133, "Properties", "プロパティー"},
    {4134, "?", "フォルダ内のデータを削除しますか？"},
    {4135, " items?", "フォルダー内のデータを削除しますか？"},
    {4136, "?", " "},
    {4137, "Warn: The file ", "  "},
    {4138, "is locked.", "ファイルはロックされています。"},
    {4139, "RUD already contains a file named ", "VP内には既に"},
    {4140, "\n\r\n\r would you like to replace the file ?", "が存在します。置き換えますか？"},
    {4141, "Invalid file format.", "VPのファイルとして読み込めません。"},
    {4142, "Warn: can not find flash files or flash files error.", "フォーマットできません。"},
    {4143, "Size", "サイズ"},
    {4144, "File with this name already exists in this directory, please try another name.",
     "既に同じファイル名が存在します。別のファイル名を入力して下さい。"},
}};

}  // namespace

std::optional<std::string> LoadText(int id) {
    // Japanese texts live under id + 8192; a request is translated the same way.
    const bool japanese = IsJapanese();
    // The table is scanned in order, and the language is read on every call, so a
    // SetSystemLanguage between two calls changes the next answer. An id not in the table,
    // including one with kJapaneseTextOffset added such as 4096 + 8192, gives nothing.
    for (const TextPair& text : kTexts) {
        if (text.id == id) {
            return std::string(japanese ? text.japanese : text.english);
        }
    }
    return std::nullopt;
}

// Callers cannot tell an unknown id from a text that is really empty.
std::string Text(int id) { return LoadText(id).value_or(std::string()); }

}  // namespace vp
