#include "main_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFile>
#include <QMenuBar>
#include <QShortcut>

#include "about_box.h"
#include "enabled_follower.h"
#include "error_display.h"
#include "folder_dialog.h"
#include "folder_menus.h"
#include "layout_fonts.h"
#include "links.h"
#include "output_charts.h"
#include "quote_file_list.h"
#include "ui_main_window.h"
#include "visible_name.h"
#include "window_frame.h"
#include "working_folder.h"

namespace zorvane {

namespace {

constexpr int kOuterHeight = 325;
constexpr int kCompactOuterWidth = 320;
constexpr int kWideOuterWidth = 695;
constexpr int kListItemHeight = 13;

QString FromFileName(const std::string& name) {
    return VisibleFileName(name);
}

QString FromFileContent(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void SetLabelText(QLabel& label, const QString& text) {
    label.setText(text);
    label.adjustSize();
}

// F10 puts the keyboard on the menu's first command, where Left and Right
// move and Enter chooses a command or opens a menu, as Alt does.
void EnterMenuBar(QMenuBar& menu) {
    if (menu.actions().isEmpty()) {
        return;
    }
    menu.setFocus(Qt::MenuBarFocusReason);
    menu.setActiveAction(menu.actions().front());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
    UseLayoutFonts();
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The count box is a line high and as wide as the buttons. Inside its
    // frame, with no page margin as a one-line edit box has none, "10000
    // ".aqh" files" fits it whole; a text page's margin wrapped it.
    ui_->Memo1->document()->setDocumentMargin(0);
    files_ = new QuoteFileList(kListItemHeight, ui_->ListBox1);
    ui_->ListBox1->setModel(files_);

    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->CheckBox1, &QCheckBox::toggled, this, &TForm1::FormCreate);
    connect(ui_->Image1, &ClickableLabel::clicked, this, &TForm1::Image1Click);
    connect(ui_->About1, &QAction::triggered, this, &TForm1::About1Click);

    // The folder command rests with Show files: both would change the list
    // under a running conversion.
    auto* folder1 = new QAction(QStringLiteral("Folder\u2026"), this);
    folder1->setObjectName(QStringLiteral("Folder1"));
    folder1->setShortcut(QKeySequence::Open);
    ui_->MainMenu1->addAction(folder1);
    KeepEnabledLike(*folder1, *ui_->Button3);
    connect(folder1, &QAction::triggered, this, &TForm1::Folder1Click);
    folderMenus_ = new FolderMenus(*ui_->MainMenu1, *ui_->Button3, *ui_->Memo4,
                                   [this](const std::string& folder) { openFolder(folder); });
    charts_ = std::make_unique<OutputCharts>(*this, *ui_->Memo4, *ui_->Memo2);
    ui_->MainMenu1->addAction(&charts_->chartCommand());
    // The desktop's keys for leaving a program and for reaching its menu;
    // Ctrl+Q by name, since Qt binds the standard Quit key only where it
    // recognises the desktop.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &TForm1::Button2Click);
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] { EnterMenuBar(*ui_->MainMenu1); });
    setAcceptDrops(true);
    folder_ = StartFolder();
    showFolder();

    FormCreate();
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

void TForm1::setPauseLength(std::chrono::milliseconds length) {
    pauseLength_ = length;
}

void TForm1::setConversionPace(int millisecondsPerBuffer) {
    worker_.setPace(std::chrono::milliseconds(millisecondsPerBuffer));
}

void TForm1::FormCreate() {
    applyLayout();
}

void TForm1::applyLayout() {
    const bool wide = ui_->CheckBox1->isChecked();
    appliedFrame_ = FrameOf(*this);
    SetOuterSize(*this, {wide ? kWideOuterWidth : kCompactOuterWidth, kOuterHeight},
                 Resizing::Fixed);
    ui_->Memo2->setVisible(wide);
    ui_->Memo4->setVisible(wide);
    ui_->Image1->setVisible(wide);
    KeepOnScreen(*this);
}

void TForm1::Button1Click() {
    ReportErrors(this, [this] {
        const std::string folder = CurrentDirectory();
        const std::string& outputFolder = folderMenus_->outputFolder();
        worker_.start(folder, files_->entries(), outputFolder,
                      pauseLength_.value_or(kPauseAfterEachFile),
                      [this](const std::optional<IoError>& error) { endRun(error); });
        charts_->runStarted(outputFolder.empty() ? folder : outputFolder, files_->entries());
        setListCommandsEnabled(false);
    });
}

void TForm1::Button2Click() {
    // The file being converted is abandoned; the worker is waited for when
    // the window goes, as soon as control is back in the main loop. A
    // listing is not waited for at all.
    worker_.stop();
    QCoreApplication::exit(1);
}

void TForm1::Button3Click() {
    if (listing_.running()) {
        return;
    }
    bool started = false;
    ReportErrors(this, [this, &started] {
        listing_.start(CurrentDirectory(),
                       [this](ListingWorker::Listing listing) { endListing(std::move(listing)); });
        started = true;
        folderMenus_->remember();
        setListCommandsEnabled(false);
    });
    if (!started) {
        emit listingFinished();
    }
}

void TForm1::Image1Click() {
    OpenLink(HomepageUrl());
}

void TForm1::About1Click() {
    ShowAboutBox(this);
}

void TForm1::Folder1Click() {
    if (const std::optional<std::string> chosen = ChooseFolder(this, folder_)) {
        openFolder(*chosen);
    }
}

void TForm1::openFolder(const std::string& folder) {
    folder_ = FolderFor(folder);
    showFolder();
    // Everything the views show was of the folder before: the window starts
    // on the new one as it starts on its first.
    setEntries({});
    clearForRun();
    charts_->clearOutputs();
    doneProgress_.clear();
    SetLabelText(*ui_->Label2, {});
    ui_->Button1->setEnabled(false);
    ReportErrors(this, [this] {
        CheckFolder(folder_);
        folderMenus_->remember();
    });
}

void TForm1::openLastFolder() {
    openFolder(FolderMenus::LastFolderOrHome());
}

std::string TForm1::CurrentDirectory() const {
    CheckFolder(folder_);
    return folder_;
}

void TForm1::showFolder() {
    ui_->ListBox1->setToolTip(FromFileName(folder_));
    folderMenus_->workOn(folder_);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    // Like the folder command, a drop waits while Show files rests. Asked
    // on every move too, as a view that turns the drop down leaves it here.
    if (ui_->Button3->isEnabled() && DroppedFolder(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> folder = DroppedFolder(*event->mimeData());
    if (ui_->Button3->isEnabled() && folder) {
        event->acceptProposedAction();
        openFolder(*folder);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    worker_.stop();
    charts_->closeAll();
    QMainWindow::closeEvent(event);
}

void TForm1::moveEvent(QMoveEvent* event) {
    // A window manager reports its frame only once it has framed the window.
    if (FrameOf(*this) != appliedFrame_) {
        applyLayout();
    }
    QMainWindow::moveEvent(event);
}

void TForm1::endRun(const std::optional<IoError>& error) {
    // A file the run did not finish leaves no percentage behind.
    SetLabelText(*ui_->Label2, doneProgress_);
    charts_->runEnded();
    if (error) {
        ShowIoError(this, *error, folder_);
    }
    setListCommandsEnabled(true);
    emit runFinished();
}

void TForm1::endListing(ListingWorker::Listing listing) {
    if (listing.entries) {
        setEntries(std::move(*listing.entries));
    }
    if (listing.fileCount) {
        setFileCount(*listing.fileCount);
    }
    setListCommandsEnabled(true);
    if (listing.convertEnabled) {
        enableConvert();
    }
    if (listing.error) {
        ShowIoError(this, *listing.error);
    }
    emit listingFinished();
}

void TForm1::setListCommandsEnabled(bool enabled) {
    if (!enabled) {
        convertAfterRest_ = ui_->Button1->isEnabled();
        // A disabled button hands the focus on in tab order, and the next is
        // the read-only count box; the list of the files being converted is
        // where a user would look, and the button gets it back afterwards.
        QWidget* focused = focusWidget();
        restoreFocusTo_ = focused == ui_->Button1 || focused == ui_->Button3 ? focused : nullptr;
        if (restoreFocusTo_ != nullptr) {
            ui_->ListBox1->setFocus(Qt::OtherFocusReason);
        }
    }
    ui_->Button3->setEnabled(enabled);
    ui_->Button1->setEnabled(enabled && convertAfterRest_);
    if (enabled && restoreFocusTo_ != nullptr) {
        if (focusWidget() == ui_->ListBox1) {
            restoreFocusTo_->setFocus(Qt::OtherFocusReason);
        }
        restoreFocusTo_ = nullptr;
    }
}

void TForm1::setEntries(std::vector<QuoteEntry> entries) {
    files_->setEntries(std::move(entries));
}

void TForm1::setFileCount(const std::string& text) {
    ui_->Memo1->setPlainText(FromFileContent(text));
}

void TForm1::enableConvert() {
    ui_->Button1->setEnabled(true);
}

void TForm1::clearForRun() {
    ui_->Memo1->clear();
    ui_->Memo2->clear();
    ui_->Memo3->clear();
    SetLabelText(*ui_->Label1, {});
}

void TForm1::appendErrorFile(const std::string& entryName) {
    SetLabelText(*ui_->Label2, doneProgress_);
    ui_->Memo3->appendPlainText(FromFileName(entryName));
    charts_->entryFailed();
}

void TForm1::setStatus(const std::string& text) {
    SetLabelText(*ui_->Label1, FromFileContent(text));
}

void TForm1::showResults(const std::string& outputPath, OutputLineIndex index) {
    ui_->Memo2->showFile(outputPath, std::move(index));
}

void TForm1::appendOutputFile(const std::string& outputName) {
    charts_->outputWritten(outputName);
}

void TForm1::setProgress(const std::string& text) {
    doneProgress_ = FromFileContent(text);
    SetLabelText(*ui_->Label2, doneProgress_);
}

void TForm1::fileProgress(size_t number, size_t count, uint64_t bytesRead, uint64_t fileSize) {
    SetLabelText(*ui_->Label2,
                 FromFileContent(ProgressText(number, count, PercentRead(bytesRead, fileSize))));
}

bool TForm1::pause(std::chrono::milliseconds) {
    // The run waits on its own thread (ConversionWorker); the window has
    // nothing to wait for and goes on answering commands.
    return true;
}

}  // namespace zorvane
