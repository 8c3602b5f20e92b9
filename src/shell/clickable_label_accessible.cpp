/*
 * Presents clickable labels to assistive tools as links that can be pressed.
 * InstallClickableLabelAccessibility, called from each label's constructor, registers
 * MakeInterface with Qt, which then builds a LinkAccessible when asked about such a label. A press
 * goes through doAction to the label's own click(), so it emits the same signal as the mouse and
 * the keys.
 */
#include "clickable_label_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "clickable_label.h"

namespace zorvane {

namespace {

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text type) const override {
        const QString named = QAccessibleWidget::text(type);
        // Only the name falls back to the label's text; an empty description or help text stays
        // empty.
        if (type == QAccessible::Name && named.isEmpty()) {
            return label()->text();
        }
        return named;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override {
        // Press stands ahead of the widget's own actions, such as taking the focus.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            label()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction()) {
            return {QStringLiteral("Space"), QStringLiteral("Return")};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    // The cast holds because the constructor takes nothing but a ClickableLabel.
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
        return new LinkAccessible(static_cast<ClickableLabel*>(object));
    }
    // Null lets Qt go on to its other factories for this class name.
    return nullptr;
}

}  // namespace

void InstallClickableLabelAccessibility() {
    // The static's initializer runs for the first label only; later calls pass over it.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace zorvane
