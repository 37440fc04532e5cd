/*
 * Maps each player label to its text in the system language, asking IsJapanese on every call.
 * Pause, Resume and About come from the shared message table through Text. The others are chosen
 * here between an English and a Japanese literal.
 */
#include "playback/playback_texts.h"

#include "platform/system_language.h"
#include "platform/texts.h"

namespace vp::playback {

std::string PlayerText(PlayerLabel label) {
    const bool japanese = IsJapanese();
    switch (label) {
        case PlayerLabel::Exit:
            return japanese ? "閉じる" : "Exit";
        case PlayerLabel::Play:
            return japanese ? "再生" : "Play";
        case PlayerLabel::Pause:
            return Text(TEXT_PAUSE);
        case PlayerLabel::Resume:
            return Text(TEXT_RESUME);
        case PlayerLabel::Stop:
            return japanese ? "停止" : "Stop";
        case PlayerLabel::Volume:
            return japanese ? "音量" : "VOL";
        case PlayerLabel::About:
            return Text(TEXT_ABOUT_CAPTION);
        case PlayerLabel::SoundDeviceUnavailable:
            return japanese
                       ? "サウンド出力を開けませんでした。音声なしで再生します。"
                       : "The sound output could not be opened. The recording plays without sound.";
    }
    // A value outside the enum falls out of the switch and gets an empty string.
    return {};
}

}  // namespace vp::playback
