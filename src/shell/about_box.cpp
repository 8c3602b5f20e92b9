#include "about_box.h"

#include "link_opener.h"
#include "program_links.h"
#include "ui_about_box.h"
#include "window_frame.h"

namespace zorvane {

namespace {

constexpr QSize kOuterSize{307, 128};

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm2>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The links size themselves to the addresses, as labels do.
    ui_->Label3->setText(kHomepageAddress);
    ui_->Label3->adjustSize();
    ui_->Label4->setText(kMailAddress);
    ui_->Label4->adjustSize();
    appliedFrame_ = FrameOf(*this);
    SetOuterSize(*this, kOuterSize, Resizing::Free);

    connect(ui_->Image1, &ClickableLabel::clicked, this, &TForm2::Image1Click);
    connect(ui_->Label3, &ClickableLabel::clicked, this, &TForm2::Label3Click);
    connect(ui_->Label4, &ClickableLabel::clicked, this, &TForm2::Label4Click);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::moveEvent(QMoveEvent* event) {
    // A window manager reports its frame only once it has framed the box.
    const QMargins frame = FrameOf(*this);
    if (frame != appliedFrame_) {
        appliedFrame_ = frame;
        SetOuterSize(*this, kOuterSize, Resizing::Free);
    }
    QDialog::moveEvent(event);
}

void TForm2::Image1Click() {
    OpenLink(HomepageUrl());
}

void TForm2::Label3Click() {
    OpenLink(HomepageUrl());
}

void TForm2::Label4Click() {
    OpenLink(MailUrl());
}

void TForm2::Button1Click() {
    close();
}

void ShowAboutBox(QWidget* parent) {
    TForm2 box(parent);
    box.exec();
}

}  // namespace zorvane
