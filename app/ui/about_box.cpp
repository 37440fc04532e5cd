/*
 * Builds the about dialog with the 64-pixel application picture at the top left and a column
 * beside it holding the bold name with the build's version and a one-line notice. A single OK
 * button below accepts the dialog. The title and the notice follow the system language.
 */
#include "about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "pane_icons.h"
#include "platform/system_language.h"

namespace vp::ui {

QString AboutBoxTitle() {
    return IsJapanese() ? QString::fromUtf8("バージョン情報")
                        : QStringLiteral("About Voice Parlex! ");
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(AboutBoxTitle());
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(ApplicationPicture(64)));
    auto* name =
        new QLabel(QStringLiteral("<b>Voice Parlex!</b>  %1").arg(QStringLiteral(VP_VERSION)));
    auto* notice = new QLabel(
        IsJapanese() ? QString::fromUtf8("RUD ボイスレコーダーのためのデスクトップアプリケーション")
                     : QStringLiteral("The desktop companion of the RUD voice recorder."));
    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(notice);
    text->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The size is fixed to the layout's size hint, so this must run after every widget is added;
    // the dialog cannot then be resized.
    setFixedSize(sizeHint());
}

}  // namespace vp::ui
