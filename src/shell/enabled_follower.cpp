/*
 * Copies a widget's enabled state to an action, once at the start and again at each EnabledChange
 * event the widget receives.
 */
#include "enabled_follower.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

namespace zorvane {

namespace {

class EnabledFollower : public QObject {
public:
    EnabledFollower(QAction& action, QWidget& leader) : QObject(&action), action_(action) {
        action_.setEnabled(leader.isEnabled());
        leader.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            action_.setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        }
        // False lets the leader handle the event itself as well.
        return false;
    }

private:
    QAction& action_;
};

}  // namespace

void KeepEnabledLike(QAction& action, QWidget& leader) {
    // The action is the follower's parent and deletes it, which also ends the event filter.
    new EnabledFollower(action, leader);
}

}  // namespace zorvane
