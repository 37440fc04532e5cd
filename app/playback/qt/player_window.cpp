/*
 * Builds the Qt controls, implements PlayerView on them and hands every user action to a
 * PlayerController it owns. The controller is created after the controls exist and before the
 * signals are connected. Playback starts from a zero-delay timer once the event loop runs. Worker
 * notices reach the controller through a queued invocation, so serviceWorker runs on the window's
 * thread.
 */
#include "playback/qt/player_window.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "playback/playback_texts.h"
#include "playback/qt/qt_audio_wave_sink.h"

namespace vp::playback {
namespace {

// Labels and paths are UTF-8 std::strings; passing the size keeps the whole string, embedded null
// bytes included.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Used for the name, time and status boxes, which show text but take no typing.
QLineEdit* ReadOnlyLine(QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setReadOnly(true);
    return line;
}

}  // namespace

// The window lives on the stack: exec() runs its modal loop, and the window is destroyed when it
// returns.
void OpenPlayerWindow(QWidget* parent, const std::filesystem::path& path, Prompter& prompter,
                      PlayerWindowOptions options) {
    PlayerWindow window(path, prompter, std::move(options), parent);
    window.exec();
}

// ownDevice_ is declared before controller_, so a device made here is destroyed after the
// controller that uses it.
PlayerWindow::PlayerWindow(const std::filesystem::path& path, Prompter& prompter,
                           PlayerWindowOptions options, QWidget* parent)
    : QDialog(parent), showAbout_(std::move(options.showAbout)), queue_(this) {
    setWindowTitle(QString::fromLatin1(kPlayerTitle));
    buildControls();
    WaveSink* device = options.device;
    // With no device in the options, the window makes and owns a sink on the system's output.
    if (device == nullptr) {
        ownDevice_ = std::make_unique<QtAudioWaveSink>();
        device = ownDevice_.get();
    }
    // PlayerView is a private base, so the reference is taken here inside the class, where that
    // conversion is allowed.
    PlayerView& view = *this;
    controller_ = std::make_unique<PlayerController>(view, prompter, queue_, *device, path,
                                                     std::move(options.displayName));
    // The worker may call this from its own thread: it posts to this window.
    controller_->setWorkerWake([this] {
        // The queued connection defers serviceWorker to the window's event loop, whatever thread
        // calls the wake.
        QMetaObject::invokeMethod(
            this, [this] { controller_->serviceWorker(); }, Qt::QueuedConnection);
    });
    // The controls are connected only once controller_ exists, since every handler calls it.
    connectControls();
    // Opening plays at once, from the event loop, so that a message about the
    // file is shown over the window.
    QTimer::singleShot(0, this, [this] { controller_->open(); });
}

PlayerWindow::~PlayerWindow() {
    // The worker and the sound stop before anything they use goes away.
    controller_->shutdown();
    controller_.reset();
}

void PlayerWindow::buildControls() {
    fileName_ = ReadOnlyLine(this);
    time_ = ReadOnlyLine(this);
    time_->setAlignment(Qt::AlignCenter);
    // The time box is sized for a three-digit hour count plus a margin.
    time_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) + 16);
    status_ = ReadOnlyLine(this);
    // The status line stays hidden, but setStatusText still writes its text.
    status_->hide();

    position_ = new QSlider(Qt::Horizontal, this);
    // The range 0..99 matches the percents the controller draws and the slider values it seeks to.
    position_->setRange(0, 99);
    volume_ = new QSlider(Qt::Vertical, this);
    volume_->setRange(0, 100);
    // The top of the volume slider is position 0, the loudest.
    volume_->setInvertedAppearance(true);
    volume_->setInvertedControls(true);
    // Value 0 matches the gain of 1.0 that open() sets.
    volume_->setValue(0);
    volumeLabel_ = new QLabel(FromUtf8(PlayerText(PlayerLabel::Volume)), this);
    volumeLabel_->setAlignment(Qt::AlignHCenter);

    play_ = new QPushButton(FromUtf8(PlayerText(PlayerLabel::Play)), this);
    pause_ = new QPushButton(FromUtf8(PlayerText(PlayerLabel::Pause)), this);
    stop_ = new QPushButton(FromUtf8(PlayerText(PlayerLabel::Stop)), this);
    exit_ = new QPushButton(FromUtf8(PlayerText(PlayerLabel::Exit)), this);
    // Exit is the default button, and the others never become default on focus, so Enter presses
    // Exit rather than a focused Play, Pause or Stop.
    exit_->setDefault(true);
    for (QPushButton* button : {play_, pause_, stop_}) {
        button->setAutoDefault(false);
    }

    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(position_, 1);
    positionRow->addWidget(time_);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : {play_, pause_, stop_, exit_}) {
        buttonRow->addWidget(button);
    }
    auto* left = new QVBoxLayout;
    left->addWidget(fileName_);
    left->addLayout(positionRow);
    left->addLayout(buttonRow);
    left->addWidget(status_);
    auto* right = new QVBoxLayout;
    right->addWidget(volumeLabel_);
    right->addWidget(volume_, 1, Qt::AlignHCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    // The window is at least 60 widths of the letter x wide.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
}

void PlayerWindow::connectControls() {
    connect(play_, &QPushButton::clicked, this, [this] { controller_->play(); });
    connect(pause_, &QPushButton::clicked, this, [this] { controller_->pauseOrResume(); });
    connect(stop_, &QPushButton::clicked, this, [this] { controller_->stop(); });
    connect(exit_, &QPushButton::clicked, this, [this] { controller_->exit(); });

    // Letting go of a slider, or moving it by keyboard or wheel, acts on the
    // position it was left at.
    connect(volume_, &QSlider::sliderReleased, this,
            [this] { controller_->volumeSliderReleased(volume_->value()); });
    // actionTriggered fires before the value changes, so sliderPosition holds the new position;
    // SliderMove, a drag, is left to sliderReleased.
    connect(volume_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            controller_->volumeSliderReleased(volume_->sliderPosition());
        }
    });
    connect(position_, &QSlider::sliderReleased, this,
            [this] { controller_->positionSliderReleased(position_->value()); });
    connect(position_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            controller_->positionSliderReleased(position_->sliderPosition());
        }
    });
    // While dragging, sliderMoved only updates the time under the thumb; the seek waits for the
    // release.
    connect(position_, &QSlider::sliderMoved, this,
            [this](int value) { controller_->positionSliderMoved(value); });
}

void PlayerWindow::reject() {
    controller_->exit();
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Without a showAbout function the window shows no context menu.
    if (!showAbout_) {
        return;
    }
    QMenu menu(this);
    menu.addAction(FromUtf8(PlayerText(PlayerLabel::About)), this, [this] { showAbout_(this); });
    menu.exec(event->globalPos());
}

void PlayerWindow::setButtonEnabled(PlayerButton button, bool enabled) {
    switch (button) {
        case PlayerButton::Play:
            play_->setEnabled(enabled);
            break;
        case PlayerButton::Pause:
            pause_->setEnabled(enabled);
            break;
        case PlayerButton::Stop:
            stop_->setEnabled(enabled);
            break;
    }
}

void PlayerWindow::setPauseLabel(const std::string& text) {
    pause_->setText(FromUtf8(text));
}

void PlayerWindow::setFileName(const std::string& text) {
    fileName_->setText(FromUtf8(text));
}

void PlayerWindow::setTimeText(const std::string& text) {
    time_->setText(FromUtf8(text));
}

void PlayerWindow::setStatusText(const std::string& text) {
    status_->setText(FromUtf8(text));
}

void PlayerWindow::setPositionSlider(int percent) {
    // While the user holds the thumb, position reports do not move it.
    if (!position_->isSliderDown()) {
        position_->setValue(percent);
    }
}

bool PlayerWindow::positionSliderHasFocus() const {
    // After a click the slider keeps the focus, which keeps tracking off until the controller
    // moves the focus to the volume slider.
    return position_->hasFocus() || position_->isSliderDown();
}

void PlayerWindow::focusVolumeSlider() {
    volume_->setFocus();
}

void PlayerWindow::closeWindow() {
    // done() ends exec() without passing through reject(), so closing from here does not call
    // exit() again.
    QDialog::done(QDialog::Accepted);
}

}  // namespace vp::playback
