// vp-render-docs: build-time rendering of what the installation ships.
//
//   vp-render-docs manual MANUAL.md OUT.pdf   the user manual as a PDF (Qt's
//                                              Markdown reader and PDF writer)
//   vp-render-docs icon SIZE OUT.png          the program's icon at SIZE pixels
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

#include "pane_icons.h"

namespace {

bool RenderManual(const QString& markdownFile, const QString& pdfFile) {
    QFile source(markdownFile);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vp-render-docs: cannot read %s\n", qPrintable(markdownFile));
        return false;
    }
    QTextDocument document;
    // Pictures in the manual are found beside it.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(markdownFile).absolutePath() + QLatin1Char('/')));
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(pdfFile);
    writer.setTitle(QStringLiteral("Voice Parlex! User Manual"));
    writer.setCreator(QStringLiteral("VoiceParlex"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    document.print(&writer);
    return QFileInfo(pdfFile).size() > 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // No screen is needed to lay out text and pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("manual")) {
        return RenderManual(args[2], args[3]) ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == QLatin1String("icon")) {
        const int size = args[2].toInt();
        return size > 0 && vp::ui::ApplicationPicture(size).save(args[3]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: vp-render-docs manual MANUAL.md OUT.pdf | icon SIZE OUT.png\n");
    return 2;
}
