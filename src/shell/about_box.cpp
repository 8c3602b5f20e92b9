#include "about_box.h"

#include <QLabel>

#include "layout_fonts.h"
#include "links.h"
#include "ui_about_box.h"
#include "window_frame.h"

namespace zorvane {

namespace {

constexpr QSize kOuterSize{307, 128};
constexpr int kMargin = 8;  // the layout's room between the controls and the edge

// The layout's widths hold its texts in the fonts it was drawn with; where a
// machine lacks them, a label grows to its text, never shrinks, and stays
// where it was placed.
void GrowLabelsToFitText(QWidget& box) {
    for (QLabel* label : box.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->resize(label->size().expandedTo(label->sizeHint()));
    }
}

// The designed outer size, or more where grown labels would stick out of it.
QSize OuterSizeFor(const QWidget& box) {
    const QSize designed = kOuterSize.shrunkBy(FrameOf(box));
    const QRect controls = box.childrenRect();
    QSize client = designed;
    if (controls.right() >= designed.width()) {
        client.setWidth(controls.right() + 1 + kMargin);
    }
    if (controls.bottom() >= designed.height()) {
        client.setHeight(controls.bottom() + 1 + kMargin);
    }
    return client.grownBy(FrameOf(box));
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm2>()) {
    UseLayoutFonts();
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The links size themselves to the addresses, as labels do.
    ui_->Label3->setText(kHomepageAddress);
    ui_->Label3->adjustSize();
    ui_->Label4->setText(kMailAddress);
    ui_->Label4->adjustSize();
    GrowLabelsToFitText(*this);
    appliedFrame_ = FrameOf(*this);
    SetOuterSize(*this, OuterSizeFor(*this), Resizing::Free);

    // The box opens on OK, the links following it in the tab order: the
    // logo, made first, would otherwise take the focus.
    ui_->Button1->setFocus();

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
        SetOuterSize(*this, OuterSizeFor(*this), Resizing::Free);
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
