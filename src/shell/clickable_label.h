// A label that acts as a link, for the logo and the About box's addresses:
// clicked, or reached with Tab and pressed with Space or Enter. Screen
// readers see a link they can press (clickable_label_accessible.h).
#pragma once

#include <QLabel>

namespace zorvane {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

public slots:
    // Acts as a click does.
    void click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvane
