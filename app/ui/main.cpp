// voiceparlex: the main window of the RUD recorder's desktop companion.
//
//   voiceparlex [--device sim:DIR | sg:/dev/sgN] [--lang en|ja] [--flash-dir DIR]
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

#include "device/dar_transport.h"
#include "device/device_choice.h"
#include "main_window_widget.h"
#include "platform/single_instance.h"
#include "platform/system_language.h"
#include "saved_local_folder.h"

namespace {

// help.ini and the manual live in share/voiceparlex beside the program's bin folder.
std::filesystem::path DataFolder() {
    // applicationDirPath is the folder of the running binary. absolutePath gives
    // "<bin>/../share/voiceparlex" with the ".." resolved; whether the folder exists is not
    // checked here.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/voiceparlex"))
        .absolutePath()
        .toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    // The application object must exist before the parser's process call and before
    // applicationDirPath are used.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("voiceparlex"));
    QApplication::setApplicationVersion(QStringLiteral(VP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("voiceparlex"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The desktop companion of the RUD voice recorder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption deviceOption(
        QStringLiteral("device"),
        QStringLiteral("The recorder: sim:DIR (the recorder emulator kept in DIR) or sg:/dev/sgN."),
        QStringLiteral("device"));
    const QCommandLineOption langOption(QStringLiteral("lang"),
                                        QStringLiteral("The language of the texts: en or ja."),
                                        QStringLiteral("language"));
    const QCommandLineOption flashOption(
        QStringLiteral("flash-dir"),
        QStringLiteral("Where Format finds voiceparlex.ini, FlashWriter.bin and the flash images "
                       "(the current folder when not given)."),
        QStringLiteral("folder"));
    parser.addOption(deviceOption);
    parser.addOption(langOption);
    parser.addOption(flashOption);
    // process handles --help and --version and rejects unknown options itself, ending the program
    // in those cases.
    parser.process(app);

    // The environment's language is the default; a --lang value that LanguageFromOption rejects
    // ends with status 2 before any window exists.
    int language = vp::LanguageFromEnvironment();
    if (parser.isSet(langOption)) {
        const std::optional<int> chosen =
            vp::LanguageFromOption(parser.value(langOption).toStdString());
        if (!chosen) {
            std::fprintf(stderr, "voiceparlex: --lang takes en or ja\n");
            return 2;
        }
        language = *chosen;
    }
    // Set before the single-instance check and the window, so every text shown afterwards uses it.
    vp::SetSystemLanguage(language);

    // A second start brings the running window forward and ends.
    vp::SingleInstance instance(QString::fromLatin1(vp::ui::kMainWindowTitle));
    if (instance.activateRunningInstance()) {
        return 0;
    }

    std::string error;
    // Without --device an empty string is passed, and ChooseDevice decides what that means; on
    // failure its error text goes to stderr with status 2.
    std::unique_ptr<vp::device::DeviceChoice> device =
        vp::device::ChooseDevice(parser.value(deviceOption).toStdString(), error);
    if (!device) {
        std::fprintf(stderr, "voiceparlex: %s\n", error.c_str());
        return 2;
    }
    // The chosen host serves the Dar calls while the window runs. It is removed after the event
    // loop, before device is destroyed at the end of main, so no Dar call can reach a destroyed
    // host.
    vp::device::DarUseHost(device->host);

    vp::ui::MainWindowOptions options{device->emulator, DataFolder(),
                                      vp::ui::DefaultSavedFolderFile(), nullptr};
    // Without --flash-dir, options keep their own flashFolder.
    if (parser.isSet(flashOption)) {
        options.flashFolder = parser.value(flashOption).toStdString();
    }
    vp::ui::MainWindowWidget window(std::move(options));
    // A later start's request runs bringToFront on this window.
    instance.listen([&window] { window.bringToFront(); });
    window.start();
    const int status = QApplication::exec();
    vp::device::DarUseHost(nullptr);
    return status;
}
