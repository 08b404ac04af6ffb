#pragma once
#include <QObject>
#include <cstdint>

class QAccessibleInterface;
class UpdateDialog;

// What a screen reader finds in the window: the controls as the eye reads
// them (top to bottom, left to right), without the hidden ones or an empty
// status line; the bar named; the update button, when disabled, with the
// reason in its description; and while an update runs, the focus on the
// bar, whose description is the status line.
class DialogAccessibility : public QObject {
public:
    DialogAccessibility(UpdateDialog& window, std::uint16_t uiLanguage);

    // Qt asks this for the window's accessible object; installed once.
    static QAccessibleInterface* Factory(const QString& className, QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Describes the update button and keeps the focus on something that
    // says what is happening.
    void Follow();

    UpdateDialog& window_;
    std::uint16_t language_;
};
