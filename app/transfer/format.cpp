/*
 * Formats the recorder after three checks: a live connection, the user's confirmation, and an
 * inquiry reply whose identity bytes match. The external flash writer then runs, and the directory
 * is read again because its contents changed.
 */
#include "format.h"

#include "dar_commands.h"
#include "platform/texts.h"

namespace vp::transfer {
namespace {

constexpr std::uint8_t kRemovableMedium = 0x80;
constexpr std::uint8_t kResponseFormat = 1;

void TellNotConnected(Prompter& prompter) {
    prompter.tell("", "Voice Parlex! " + Text(TEXT_NOT_CONNECTED));
}

}  // namespace

FormatOutcome FormatRecorder(device::RecorderSession& session, Prompter& prompter,
                             const RunFlashWriter& runFlashWriter) {
    if (!session.connected) {
        TellNotConnected(prompter);
        return FormatOutcome::NotConnected;
    }
    if (!prompter.confirm(Text(TEXT_FORMAT_CAPTION), Text(TEXT_FORMAT_QUESTION))) {
        return FormatOutcome::Declined;
    }
    // The buffer starts zeroed, so bytes the inquiry leaves unfilled fail the identity check.
    std::vector<std::uint8_t> identity(kInquiryLength, 0);
    int transferred = 0;
    device::DarInquiry(identity, transferred);
    const bool isRecorder = identity[1] == kRemovableMedium && identity[3] == kResponseFormat;
    // The reply is handed to the session whichever way the check went.
    session.keepLastBuffer(std::move(identity), transferred);
    if (!isRecorder) {
        // A wrong identity gets the same message as no connection.
        TellNotConnected(prompter);
        return FormatOutcome::WrongIdentity;
    }
    runFlashWriter();
    session.readDirectory();
    return FormatOutcome::FlashWriterRan;
}

}  // namespace vp::transfer
