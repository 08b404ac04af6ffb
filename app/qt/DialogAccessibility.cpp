/*
 * Gives assistive tools a view of the dialog that matches its layout, and keeps the update
 * button's description and the keyboard focus in step with which controls are enabled. A factory
 * registered with Qt wraps an UpdateDialog in AccessibleDialog, which works out its child list
 * afresh from the widgets at each query. Separately, an event filter on the update button and both
 * radios calls Follow whenever one of them is enabled or disabled.
 */
#include "app/qt/DialogAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "texts/TextTable.h"
#include "app/qt/UpdateDialog.h"

namespace {

// The window's children in reading order. Qt lists them in creation order,
// which the template's z-order (the first on top) turns around.
std::vector<QWidget*> ReadingOrder(const QWidget* window)
{
    std::vector<QWidget*> shown;
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // isVisibleTo asks whether the widget would show if the window did, so the list is right
        // even before the window is on screen.
        if (widget == nullptr || widget->isWindow() || !widget->isVisibleTo(window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->text().isEmpty()) continue;
        shown.push_back(widget);
    }
    // Rows are told apart by their exact y, so controls meant as one row need the same top. The
    // radios share theirs, which puts the wired one, further left, first.
    std::stable_sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) {
        if (a->y() != b->y()) return a->y() < b->y();
        return a->x() < b->x();
    });
    return shown;
}

class AccessibleDialog : public QAccessibleWidget {
public:
    explicit AccessibleDialog(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(ReadingOrder(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto children = ReadingOrder(widget());
        if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(children[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr) return -1;
        const auto children = ReadingOrder(widget());
        const auto it = std::find(children.begin(), children.end(), child->object());
        return it == children.end() ? -1 : static_cast<int>(it - children.begin());
    }
};

}  // namespace

QAccessibleInterface* DialogAccessibility::Factory(const QString&, QObject* object)
{
    // Qt offers objects of other classes here too; nullptr leaves them to its other factories.
    auto* window = dynamic_cast<UpdateDialog*>(object);
    return window != nullptr ? new AccessibleDialog(window) : nullptr;
}

DialogAccessibility::DialogAccessibility(UpdateDialog& window, std::uint16_t uiLanguage)
    : QObject(&window), window_(window), language_(uiLanguage)
{
    // The static's initializer runs once per process, so a second dialog does not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&DialogAccessibility::Factory);
        return true;
    }();
    (void)installed;
    QWidget* bar = window_.Control(IDC_PROGRESS);
    bar->setAccessibleName(QString::fromStdString(LoadText(language_, TextProgressName)));
    bar->setFocusPolicy(Qt::ClickFocus);  // never a Tab stop; it takes the focus while an update runs
    for (ControlHandle id : {IDC_UPDATE, IDC_WIRED, IDC_WIRELESS}) window_.Control(id)->installEventFilter(this);
}

bool DialogAccessibility::eventFilter(QObject*, QEvent* event)
{
    // The event arrives after the state has changed, so Follow reads the new one; returning false
    // lets the widget handle the event as well.
    if (event->type() == QEvent::EnabledChange) Follow();
    return false;
}

void DialogAccessibility::Follow()
{
    QWidget* button = window_.Control(IDC_UPDATE);
    QWidget* wired = window_.Control(IDC_WIRED);
    auto* wireless = static_cast<QRadioButton*>(window_.Control(IDC_WIRELESS));
    QWidget* bar = window_.Control(IDC_PROGRESS);
    // -1 means no reason, and clears a description left from before. The wired radio is tested
    // first: if it is disabled too, an update is taken to be running, whichever route is checked.
    int reason = -1;
    if (!button->isEnabled()) {
        if (!wired->isEnabled()) reason = TextUpdateRunning;
        else if (wireless->isChecked()) reason = TextDongleDoesNotSeeKeyboard;
        else reason = TextNothingOnCable;
    }
    button->setAccessibleDescription(reason < 0 ? QString() : QString::fromStdString(LoadText(language_, reason)));

    // Disabling the focused button leaves the focus nowhere: the bar, which
    // tells the stage, takes it; when the button is back, it returns.
    QWidget* focus = window_.focusWidget();
    // The controls are disabled one at a time and Follow runs after each, so this turns true only
    // with the last of the three.
    const bool running = !button->isEnabled() && !wired->isEnabled() && !wireless->isEnabled();
    // Focus on some other control that is still enabled is left alone. On the way back, the bar
    // keeps the focus until the button itself is enabled, even if the radios come first.
    if (running && (focus == nullptr || !focus->isEnabled() || focus == button)) bar->setFocus(Qt::OtherFocusReason);
    else if (!running && button->isEnabled() && focus == bar) button->setFocus(Qt::OtherFocusReason);
}
