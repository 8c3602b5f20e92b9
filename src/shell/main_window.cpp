#include "main_window.h"

#include <filesystem>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>

#include "about_box.h"
#include "delay_with_messages.h"
#include "error_display.h"
#include "link_opener.h"
#include "program_links.h"
#include "ui_main_window.h"
#include "visible_name.h"
#include "window_frame.h"

namespace zorvane {

namespace {

constexpr int kOuterHeight = 325;
constexpr int kCompactOuterWidth = 320;
constexpr int kWideOuterWidth = 695;
constexpr int kListItemHeight = 13;

// The folder the program was started in, as the bytes the system names it by.
std::string CurrentDirectory() {
    return std::filesystem::current_path().native();
}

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

// Show files and Convert would change the list under a running conversion,
// so they rest while it runs; every other command stays at hand.
class CommandsDuringRun {
public:
    CommandsDuringRun(QWidget& showFiles, QWidget& convert)
        : showFiles_(showFiles), convert_(convert) {
        showFiles_.setEnabled(false);
        convert_.setEnabled(false);
    }
    ~CommandsDuringRun() {
        showFiles_.setEnabled(true);
        convert_.setEnabled(true);
    }
    CommandsDuringRun(const CommandsDuringRun&) = delete;
    CommandsDuringRun& operator=(const CommandsDuringRun&) = delete;

private:
    QWidget& showFiles_;
    QWidget& convert_;
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->CheckBox1, &QCheckBox::toggled, this, &TForm1::FormCreate);
    connect(ui_->Image1, &ClickableLabel::clicked, this, &TForm1::Image1Click);
    connect(ui_->About1, &QAction::triggered, this, &TForm1::About1Click);

    FormCreate();
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

void TForm1::setPauseLength(std::chrono::milliseconds length) {
    pauseLength_ = length;
}

void TForm1::FormCreate() {
    const bool wide = ui_->CheckBox1->isChecked();
    appliedFrame_ = FrameOf(*this);
    SetOuterSize(*this, {wide ? kWideOuterWidth : kCompactOuterWidth, kOuterHeight},
                 Resizing::Fixed);
    ui_->Memo2->setVisible(wide);
    ui_->Memo4->setVisible(wide);
    ui_->Image1->setVisible(wide);
}

void TForm1::Button1Click() {
    const CommandsDuringRun resting(*ui_->Button3, *ui_->Button1);
    stopRequested_ = false;
    ReportErrors(this, [this] { RunConversion(CurrentDirectory(), entries_, *this); });
}

void TForm1::Button2Click() {
    // No later file is started: the run ends at its pause, and the process
    // as soon as control is back in the main loop.
    stopRun();
    QCoreApplication::exit(1);
}

void TForm1::Button3Click() {
    ReportErrors(this, [this] { ShowFiles(CurrentDirectory(), *this); });
}

void TForm1::Image1Click() {
    OpenLink(HomepageUrl());
}

void TForm1::About1Click() {
    ShowAboutBox(this);
}

void TForm1::closeEvent(QCloseEvent* event) {
    stopRun();
    QMainWindow::closeEvent(event);
}

void TForm1::moveEvent(QMoveEvent* event) {
    // A window manager reports its frame only once it has framed the window.
    if (FrameOf(*this) != appliedFrame_) {
        FormCreate();
    }
    QMainWindow::moveEvent(event);
}

void TForm1::stopRun() {
    stopRequested_ = true;
    if (pauseLoop_ != nullptr) {
        pauseLoop_->quit();
    }
}

void TForm1::setEntries(const std::vector<QuoteEntry>& entries) {
    entries_ = entries;
    ui_->ListBox1->clear();
    for (const QuoteEntry& entry : entries_) {
        auto* item = new QListWidgetItem(FromFileName(entry.name), ui_->ListBox1);
        item->setSizeHint({0, kListItemHeight});
    }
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
    ui_->Memo3->appendPlainText(FromFileName(entryName));
}

void TForm1::setStatus(const std::string& text) {
    SetLabelText(*ui_->Label1, FromFileContent(text));
}

void TForm1::showResults(const std::string& outputPath, const OutputLineIndex&) {
    ui_->Memo2->showFile(outputPath);
}

void TForm1::appendOutputFile(const std::string& outputName) {
    ui_->Memo4->appendPlainText(FromFileName(outputName));
}

void TForm1::setProgress(const std::string& text) {
    SetLabelText(*ui_->Label2, FromFileContent(text));
}

bool TForm1::pause(std::chrono::milliseconds duration) {
    if (stopRequested_) {
        return false;
    }
    QEventLoop loop;
    pauseLoop_ = &loop;
    DelayWithMessages(pauseLength_.value_or(duration), loop);
    pauseLoop_ = nullptr;
    return !stopRequested_;
}

}  // namespace zorvane
