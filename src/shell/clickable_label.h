// A label that acts on a click, for the logo and the About box's links.
#pragma once

#include <QLabel>

namespace zorvane {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace zorvane
