/*
 * Puts the state held by MainWindow on screen and turns what the user does into calls on it. The
 * constructor first builds the services (prompter, message queue, manual) and then `logic_`. It
 * then builds the flows, which `logic_` reaches through `forwarder_`, and after them the menus,
 * the panes and the device watching. Menu actions, pane signals, drops and device arrivals each
 * reach `logic_` tagged with their pane's side. In the other direction, `logic_` calls back
 * through the WindowSurface overrides, and `changed()` reads every text, model and menu state back
 * from it. `start()` must follow construction. A close passes through `closeWindow()` and
 * `endDialog()`, and `ending_` keeps it from looping.
 */
#include "main_window_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QInputDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>

#include "about_box.h"
#include "player_window_launcher.h"
#include "device/diagnostic_dump.h"
#include "menu_layout.h"
#include "pane_drag.h"
#include "pane_icons.h"
#include "pane_view.h"
#include "platform/qt_message_queue.h"
#include "platform/qt_prompter.h"
#include "platform/system_language.h"
#include "read_only_line.h"
#include "transfer/recording_format.h"

namespace vp::ui {
namespace {

// The design's 411 x 263 dialog units at the usual 1.5 x 1.6 pixels each,
// a little roomier for today's fonts.
constexpr QSize kStartSize(760, 500);
constexpr QSize kSmallestSize(560, 360);

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Blocks the window's own work for `ms` while it keeps painting, without
// taking the user's input meanwhile.
void WaitPainting(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Builds a radio button used only as an indicator: it has no auto-exclusion, no focus and takes no
// mouse input, so only `showActivePane` changes it.
QRadioButton* PaneMark(const char* objectName) {
    auto* mark = new QRadioButton;
    mark->setObjectName(objectName);
    mark->setAutoExclusive(false);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return mark;
}

// The lines along the top and the inner edge of a pane, shown while it is active.
QString PaneFrameStyle(const char* objectName, bool innerEdgeOnRight, bool active) {
    // An inactive pane gets a transparent border of the same width, so the pane keeps its place
    // when the focus moves. For example, ("recorderFrame", true, true) gives "QFrame#recorderFrame
    // { border: none; border-top: 2px solid palette(highlight); border-right: 2px solid
    // palette(highlight); }".
    const QString color =
        active ? QStringLiteral("palette(highlight)") : QStringLiteral("transparent");
    return QStringLiteral(
               "QFrame#%1 { border: none; border-top: 2px solid %2; border-%3: 2px solid %2; }")
        .arg(QLatin1String(objectName), color,
             innerEdgeOnRight ? QStringLiteral("right") : QStringLiteral("left"));
}

}  // namespace

MainWindowWidget::MainWindowWidget(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    setWindowIcon(ApplicationIcon());
    setObjectName("mainWindow");

    // A prompter passed in the options is borrowed; otherwise the window owns a Qt one.
    // `prompter_` must be set before `manual_` and `logic_` are built, because both take it by
    // reference.
    if (options_.prompter != nullptr) {
        prompter_ = options_.prompter;
    } else {
        ownPrompter_ = std::make_unique<QtPrompter>(this);
        prompter_ = ownPrompter_.get();
    }
    queue_ = std::make_unique<QtMessageQueue>(this);
    manual_ = std::make_unique<UserManual>(options_.dataFolder, pdfReader_, *prompter_);
    // `forwarder_` goes to the logic before the flows exist; `buildFlows` then points it at them,
    // which lets the logic reach flows built after it.
    logic_ = std::make_unique<MainWindow>(MainWindow::Services{
        *prompter_, *queue_, volumes_, forwarder_, *manual_, *this, options_.savedFolderFile,
        transfer::TemporaryPlaybackPath(), WaitPainting});
    // The flows need `logic_`, and the menus and panes connect to `logic_`, so this order must
    // hold.
    buildFlows();

    buildMenus();
    setCentralWidget(buildPanes());
    resize(kStartSize);
    setMinimumSize(kSmallestSize);

    // Ctrl+Shift+D has no menu item; it is the only way to reach `saveDiagnosticDump`.
    auto* dump = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
    connect(dump, &QShortcut::activated, this, &MainWindowWidget::saveDiagnosticDump);
    watchDevices();
}

MainWindowWidget::~MainWindowWidget() {
    // The panes' notices must not reach the logic while the widgets go.
    if (recorderView_ != nullptr) {
        recorderView_->disconnect(this);
        localView_->disconnect(this);
    }
    // `flows_` is destroyed before `forwarder_`, since members go in reverse order, so the target
    // is cleared to keep it from pointing at a dead object.
    forwarder_.setTarget(nullptr);
}

void MainWindowWidget::buildFlows() {
    // A player from the options is borrowed; otherwise a player-window launcher is built and owned
    // here.
    RecordingPlayer* player = options_.player;
    if (player == nullptr) {
        ownPlayer_ = std::make_unique<PlayerWindowLauncher>(this, *prompter_);
        player = ownPlayer_.get();
    }
    progressWindows_ = std::make_unique<QtCopyProgressWindows>(this);
    flashWriter_ = std::make_unique<QtFlashWriterWindows>(this, *prompter_, options_.flashFolder);
    flows_ = std::make_unique<MainWindowFlows>(
        *logic_,
        FlowServices{*prompter_, *queue_, *this, *progressWindows_, *flashWriter_, *player});
    forwarder_.setTarget(flows_.get());
}

void MainWindowWidget::buildMenus() {
    // Each command becomes an action named "command" followed by its id. Actions are kept by id in
    // `actions_` so that `changed()` can enable each one from `mainMenu()`. Items equal to
    // `kSeparator` become separators.
    for (const MenuLayout& layout : MainMenuLayout()) {
        QMenu* menu = menuBar()->addMenu(FromUtf8(layout.title));
        for (int command : layout.items) {
            if (command == kSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(FromUtf8(MenuText(command)));
            action->setObjectName(QStringLiteral("command%1").arg(command));
            connect(action, &QAction::triggered, this,
                    [this, command] { logic_->command(command); });
            actions_[command] = action;
        }
    }
    if (options_.emulator) {
        buildSimulatorMenu();
    }
}

void MainWindowWidget::buildSimulatorMenu() {
    const DeviceMenuTexts texts = SimulatorMenuTexts();
    QMenu* menu = menuBar()->addMenu(FromUtf8(texts.title));
    plugAction_ = menu->addAction(FromUtf8(texts.plugIn));
    plugAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    plugAction_->setObjectName("plugRecorder");
    unplugAction_ = menu->addAction(FromUtf8(texts.unplug));
    unplugAction_->setObjectName("unplugRecorder");
    unplugAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    // Plugging in marks the emulator plugged, swaps which item is enabled and then fires the
    // simulated watcher's arrival, which `watchDevices` routes to `logic_->deviceArrived()`.
    connect(plugAction_, &QAction::triggered, this, [this] {
        options_.emulator->setPlugged(true);
        updateSimulatorMenu();
        simulatedWatcher_.arrive();
    });
    connect(unplugAction_, &QAction::triggered, this, [this] {
        options_.emulator->setPlugged(false);
        updateSimulatorMenu();
        simulatedWatcher_.removeComplete();
    });
    updateSimulatorMenu();
}

void MainWindowWidget::updateSimulatorMenu() {
    // The plug and unplug actions exist only with an emulator. This method is also called from
    // `changed()`, hence the guard. When it runs, exactly one of the two items is enabled.
    if (options_.emulator) {
        plugAction_->setEnabled(!options_.emulator->plugged());
        unplugAction_->setEnabled(options_.emulator->plugged());
    }
}

QWidget* MainWindowWidget::buildPanes() {
    const QList<QIcon> images = PaneImageIcons();
    recorderView_ = new PaneView(images, /*editable=*/false);
    recorderView_->setObjectName("recorderPane");
    localView_ = new PaneView(images, /*editable=*/true);
    localView_->setObjectName("localPane");
    recorderTitle_ = ReadOnlyLine("recorderTitle");
    freeSpace_ = ReadOnlyLine("freeSpace");
    freeSpace_->setAlignment(Qt::AlignCenter);
    localPath_ = ReadOnlyLine("localPath");
    // In the grid below, row 0 holds the title (column 0), the free space (column 1) and the local
    // path (column 3). Row 1 holds the recorder frame across columns 0–1, the marks in column 2
    // and the local frame in column 3. Row 2 is this line across all four columns.
    auto* bottomLine = ReadOnlyLine("bottomLine");  // nothing writes it

    recorderFrame_ = new QFrame;
    recorderFrame_->setObjectName("recorderFrame");
    (new QHBoxLayout(recorderFrame_))->addWidget(recorderView_);
    // The 2 px margins on the top and the inner edge match the 2 px border that `PaneFrameStyle`
    // draws on those sides.
    recorderFrame_->layout()->setContentsMargins(0, 2, 2, 0);
    localFrame_ = new QFrame;
    localFrame_->setObjectName("localFrame");
    (new QHBoxLayout(localFrame_))->addWidget(localView_);
    localFrame_->layout()->setContentsMargins(2, 2, 0, 0);

    recorderMark_ = PaneMark("recorderMark");
    localMark_ = PaneMark("localMark");
    auto* marks = new QHBoxLayout;
    marks->setSpacing(4);
    marks->addWidget(recorderMark_);
    marks->addWidget(localMark_);
    auto* markColumn = new QVBoxLayout;
    markColumn->addLayout(marks);
    // The stretch keeps the marks at the top of their column.
    markColumn->addStretch();

    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    grid->addWidget(recorderTitle_, 0, 0);
    grid->addWidget(freeSpace_, 0, 1);
    grid->addWidget(localPath_, 0, 3);
    grid->addWidget(recorderFrame_, 1, 0, 1, 2);
    grid->addLayout(markColumn, 1, 2);
    grid->addWidget(localFrame_, 1, 3);
    grid->addWidget(bottomLine, 2, 0, 1, 4);
    // The stretches 3, 2, 0 and 5 give the recorder side (columns 0–1) and the local side (column
    // 3) five parts each, while the marks column keeps its natural width. Only row 1 grows in
    // height.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 5);
    grid->setRowStretch(1, 1);

    // `drag_` must exist before `connectPane`, whose `dragStarted` handler calls into it.
    drag_ = new PaneDrag(this, recorderView_, localView_);
    connect(drag_, &PaneDrag::dropped, this, [this](PaneView* source, PaneView* target) {
        logic_->dropped(sideOf(source), sideOf(target));
    });
    connectPane(recorderView_, PaneSide::Recorder);
    connectPane(localView_, PaneSide::Local);
    // Only the local pane is editable, so only it reports the end of a label edit.
    connect(localView_, &PaneView::labelEditEnded, this,
            [this](const std::optional<std::string>& typed) { logic_->labelEditEnded(typed); });
    // Runs last because it needs both marks, both frames and `logic_`.
    showActivePane();
    return central;
}

void MainWindowWidget::connectPane(PaneView* view, PaneSide side) {
    connect(view, &PaneView::focusReceived, this, [this, side] { logic_->focusReceived(side); });
    connect(view, &PaneView::rowsSelected, this,
            [this, side](const std::vector<int>& rows) { logic_->selectionChanged(side, rows); });
    connect(view, &PaneView::rowDoubleClicked, this,
            [this, side](std::optional<int> row) { logic_->doubleClicked(side, row); });
    connect(view, &PaneView::contextMenuRequested, this,
            [this, side](std::optional<int> row, const QPoint& pos) {
                showContextMenu(side, row, pos);
            });
    connect(view, &PaneView::deletePressed, this, [this, side] { logic_->deletePressed(side); });
    connect(view, &PaneView::selectAllPressed, this,
            [this, side] { logic_->selectAllPressed(side); });
    // The view asks the logic whether a drag may start from `row` and uses whatever `dragStarting`
    // returns.
    view->setDragStarter([this, side](int row) { return logic_->dragStarting(side, row); });
    connect(view, &PaneView::dragStarted, this,
            [this, view](int row, const QPoint& grabbedAt) { drag_->begin(view, row, grabbedAt); });
}

PaneSide MainWindowWidget::sideOf(const PaneView* view) const {
    // Every view other than `recorderView_` counts as the local pane.
    return view == recorderView_ ? PaneSide::Recorder : PaneSide::Local;
}

void MainWindowWidget::watchDevices() {
    // The simulated watcher's handlers are always set, but only the Device menu fires them.
    simulatedWatcher_.onArrival([this] { logic_->deviceArrived(); });
    simulatedWatcher_.onRemovalComplete([this] { logic_->deviceRemovalComplete(); });
    if (options_.emulator) {
        return;  // the simulated recorder comes and goes through the Device menu only
    }
    udevWatcher_ = std::make_unique<UdevDeviceWatcher>();
    // If udev cannot run, no notifier is made, and physical recorders are then not watched at all.
    if (!udevWatcher_->running()) {
        return;
    }
    udevWatcher_->onArrival([this] { logic_->deviceArrived(); });
    udevWatcher_->onRemovalComplete([this] { logic_->deviceRemovalComplete(); });
    // When the watcher's descriptor becomes readable, the event loop calls `dispatch()`, so udev
    // events are handled on the GUI thread.
    udevNotifier_ = new QSocketNotifier(udevWatcher_->descriptor(), QSocketNotifier::Read, this);
    connect(udevNotifier_, &QSocketNotifier::activated, this, [this] { udevWatcher_->dispatch(); });
}

void MainWindowWidget::start() {
    show();
    recorderView_->setFocus();
    // The zero-delay timer runs `initialise()` from the event loop after `start()` returns, once
    // the window is already shown.
    QTimer::singleShot(0, this, [this] { logic_->initialise(); });
}

void MainWindowWidget::bringToFront() {
    // Clears the minimized bit and keeps any other state bits, such as maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindowWidget::changed() {
    // Called by the logic after any change. It pulls everything again rather than tracking what
    // changed.
    RecorderPane& recorder = logic_->recorderPane();
    LocalPane& local = logic_->localPane();
    recorderTitle_->setText(FromUtf8(recorder.title()));
    freeSpace_->setText(FromUtf8(logic_->freeSpaceText()));
    // The free space is centred in its line and always shown whole.
    freeSpace_->setMinimumWidth(freeSpace_->fontMetrics().horizontalAdvance(freeSpace_->text()) +
                                32);
    localPath_->setText(FromUtf8(local.localFolder()));
    recorderView_->showModel(recorder.model());
    localView_->showModel(local.model());
    // Each menu bar action takes its enabled state from the logic's current main menu record.
    for (const auto& [command, action] : actions_) {
        action->setEnabled(logic_->mainMenu().enabled(command));
    }
    showActivePane();
    updateSimulatorMenu();
}

void MainWindowWidget::showActivePane() {
    const bool recorderActive = logic_->focusedPane() == PaneSide::Recorder;
    recorderMark_->setVisible(recorderActive);
    recorderMark_->setChecked(recorderActive);
    localMark_->setVisible(!recorderActive);
    localMark_->setChecked(!recorderActive);
    recorderFrame_->setStyleSheet(PaneFrameStyle("recorderFrame", true, recorderActive));
    localFrame_->setStyleSheet(PaneFrameStyle("localFrame", false, !recorderActive));
}

void MainWindowWidget::showContextMenu(PaneSide side, std::optional<int> row,
                                       const QPoint& globalPos) {
    // No state from the logic means no menu is shown for this click.
    const std::optional<MenuState> state = logic_->contextMenuFor(side, row);
    if (!state) {
        return;
    }
    const MenuLayout layout =
        side == PaneSide::Recorder ? RecorderContextMenuLayout() : LocalContextMenuLayout();
    QMenu menu(FromUtf8(layout.title), this);
    for (int command : layout.items) {
        if (command == kSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(FromUtf8(MenuText(command)));
        // The command id rides in the action's data. `exec` blocks until the menu closes and
        // returns null when it is dismissed, and a disabled item cannot be chosen.
        action->setData(command);
        action->setEnabled(state->enabled(command));
    }
    if (QAction* chosen = menu.exec(globalPos)) {
        logic_->command(chosen->data().toInt());
    }
}

void MainWindowWidget::setBusy(bool busy) {
    // The calls nest, and only the outermost pair changes the cursor. For example, true, true sets
    // the depth to 2 with one override; false gives 1 with the cursor kept; a second false gives 0
    // and restores it. A false at depth 0 is ignored.
    if (busy) {
        if (busyDepth_++ == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

std::optional<AudioImportChoice> MainWindowWidget::chooseAudioToImport(int suggestedFileMode) {
    const bool japanese = IsJapanese();
    const QString title = FromUtf8(MenuText(CMD_IMPORT_AUDIO));
    const QString wav = QFileDialog::getOpenFileName(
        this, title, QString(),
        japanese ? QStringLiteral("WAV 音声 (*.wav *.WAV);;すべてのファイル (*)")
                 : QStringLiteral("WAV audio (*.wav *.WAV);;All files (*)"));
    // An empty name means the file dialog was cancelled.
    if (wav.isEmpty()) {
        return std::nullopt;
    }
    // The three speech modes by their file mode codes, shown by their names.
    const std::array<int, 3> modes{transfer::kFileSpeechLp, transfer::kFileSpeechSp,
                                   transfer::kFileSpeechHq};
    QStringList names;
    // When `suggestedFileMode` is none of the three modes, the second entry is preselected. If it
    // equals `kFileSpeechHq`, `current` becomes 2.
    int current = 1;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        names << QString::fromLatin1(transfer::FileModeName(modes[i]));
        if (modes[i] == suggestedFileMode) {
            current = static_cast<int>(i);
        }
    }
    bool ok = false;
    const QString mode = QInputDialog::getItem(
        this, title, japanese ? QStringLiteral("録音モード:") : QStringLiteral("Recording mode:"),
        names, current, false, &ok);
    // A cancelled mode choice cancels the whole import.
    if (!ok) {
        return std::nullopt;
    }
    // The list is not editable, so `mode` is one of `names`, and its index picks the matching code
    // in `modes`.
    return AudioImportChoice{std::filesystem::path(wav.toStdString()),
                             modes[static_cast<std::size_t>(names.indexOf(mode))]};
}

void MainWindowWidget::showAboutBox() {
    AboutBox box(this);
    box.exec();
}

void MainWindowWidget::endDialog() {
    // Tells `closeEvent` that the logic has already cleaned up, so the queued close does not call
    // `closeWindow()` again.
    ending_ = true;
    // Closing from inside a handler of this window: leave the handler first.
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
    // A close from the user, the title bar or Escape goes to the logic first. The logic's
    // `endDialog()` then queues a second close, which finds `ending_` set.
    if (!ending_) {
        logic_->closeWindow();  // cleans up, then ends the dialog
    }
    event->accept();
}

void MainWindowWidget::keyPressEvent(QKeyEvent* event) {
    // Escape goes through `close()`, and so through `closeEvent` and the logic.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindowWidget::saveDiagnosticDump() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("DISK Files (*.dsk)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("dsk"));
    // The dump is written only when the dialog is accepted and names a file; the default suffix
    // adds ".dsk" when it is typed without one.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        logic_->saveDiagnosticDump(dialog.selectedFiles().first().toStdString());
    }
}

}  // namespace vp::ui
