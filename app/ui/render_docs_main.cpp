// vp-render-docs: build-time rendering of what the installation ships.
//
//   vp-render-docs manual MANUAL.md OUT.pdf   the user manual as a PDF (Qt's
//                                              Markdown reader and PDF writer)
//   vp-render-docs icon SIZE OUT.png          the program's icon at SIZE pixels
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "pane_icons.h"

namespace {

// Pictures are as wide as on a screen of 96 dots an inch; wider ones are
// scaled down to the text width of an A4 page.
constexpr qreal kWidestPicture = 460;

// Loads every picture the manual shows into the document (so that printing,
// which lays out a copy, has them) and fits it to the page.
void EmbedPictures(QTextDocument& document, const QString& folder) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) {
                continue;
            }
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage picture(folder + QLatin1Char('/') + format.name());
            if (picture.isNull()) {
                std::fprintf(stderr, "vp-render-docs: missing picture %s\n",
                             qPrintable(format.name()));
                continue;
            }
            document.addResource(QTextDocument::ImageResource, QUrl(format.name()), picture);
            const qreal width = std::min<qreal>(picture.width(), kWidestPicture);
            format.setWidth(width);
            format.setHeight(width * picture.height() / picture.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

bool RenderManual(const QString& markdownFile, const QString& pdfFile) {
    QFile source(markdownFile);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vp-render-docs: cannot read %s\n", qPrintable(markdownFile));
        return false;
    }
    QTextDocument document;
    // Pictures in the manual are found beside it.
    document.setBaseUrl(
        QUrl::fromLocalFile(QFileInfo(markdownFile).absolutePath() + QLatin1Char('/')));
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    EmbedPictures(document, QFileInfo(markdownFile).absolutePath());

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
