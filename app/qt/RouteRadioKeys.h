#pragma once
#include <QObject>

class QRadioButton;

// The two route radios as one stop of the Tab order, as in every dialog:
// Tab reaches the checked one only, and the arrow keys move to the other
// and choose it (its click runs the route handler, as a mouse click does).
class RouteRadioKeys : public QObject {
public:
    RouteRadioKeys(QRadioButton* wired, QRadioButton* wireless, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The checked radio takes Tab; the other only a click.
    void FollowCheckedRadio();

    QRadioButton* wired_;
    QRadioButton* wireless_;
};
