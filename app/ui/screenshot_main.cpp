// voiceparlex-screenshot: starts the main window on a simulated recorder,
// opens a recorder folder and a local folder, and saves a picture of the
// window. docs/screenshots/take.sh runs it under Xvfb for the documentation.
//
//   voiceparlex-screenshot --device sim:DIR --lang en|ja --folder N --local DIR --out FILE.png
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include "device/dar_transport.h"
#include "device/device_choice.h"
#include "main_window_widget.h"
#include "platform/prompter.h"
#include "platform/system_language.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption device(QStringLiteral("device"), QStringLiteral("sim:DIR"),
                                    QStringLiteral("device"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("en or ja"),
                                  QStringLiteral("lang"), "en");
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("recorder folder 0-5"),
                                    QStringLiteral("n"), "0");
    const QCommandLineOption local(QStringLiteral("local"), QStringLiteral("local folder"),
                                   QStringLiteral("dir"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("picture file"),
                                 QStringLiteral("file"));
    parser.addOptions({device, lang, folder, local, out});
    parser.process(app);

    vp::SetSystemLanguage(
        vp::LanguageFromOption(parser.value(lang).toStdString()).value_or(vp::kLanguageEnglish));
    std::string error;
    std::unique_ptr<vp::device::DeviceChoice> choice =
        vp::device::ChooseDevice(parser.value(device).toStdString(), error);
    if (!choice || parser.value(out).isEmpty()) {
        std::fprintf(stderr, "voiceparlex-screenshot: %s\n",
                     choice ? "--out is missing" : error.c_str());
        return 2;
    }
    vp::device::DarUseHost(choice->host);

    vp::ScriptedPrompter quiet;  // nothing may wait for a click
    vp::ui::MainWindowWidget window(
        vp::ui::MainWindowOptions{choice->emulator, {}, "/nonexistent/VRTCFG.dat", &quiet});
    window.start();
    QTimer::singleShot(800, &window, [&] {
        vp::ui::MainWindow& logic = window.logic();
        if (parser.isSet(local)) {
            // Timed, to see how the window copes with large folders.
            QElapsedTimer clock;
            clock.start();
            logic.localPane().setLocalFolder(parser.value(local).toStdString());
            logic.localPane().fill();
            const qint64 filled = clock.elapsed();
            logic.focusReceived(vp::ui::PaneSide::Recorder);  // shows the filled pane
            std::fprintf(stderr, "local pane: %d rows read in %lld ms, shown in %lld ms\n",
                         logic.localPane().model().rowCount(), static_cast<long long>(filled),
                         static_cast<long long>(clock.elapsed()));
        }
        const int shownFolder = parser.value(folder).toInt();
        if (shownFolder > 0) {
            logic.recorderPane().openFolder(shownFolder);
        }
        logic.selectionChanged(vp::ui::PaneSide::Recorder, {1});
    });
    QTimer::singleShot(1600, &window, [&] {
        const bool saved = window.grab().save(parser.value(out));
        QApplication::exit(saved ? 0 : 1);
    });
    const int status = QApplication::exec();
    vp::device::DarUseHost(nullptr);
    return status;
}
