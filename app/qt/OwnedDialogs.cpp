#include "app/qt/OwnedDialogs.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A box that remembers being closed (close box or Esc) rather than answered
// with a button: Qt turns both into a click of the only button of an OK box.
class DismissableBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool Dismissed() const { return dismissed_; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        dismissed_ = true;
        QMessageBox::closeEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) dismissed_ = true;
        QMessageBox::keyPressEvent(event);
    }

private:
    bool dismissed_ = false;
};

// Room the title bar takes besides the caption: the icon, the close box
// and the margins.
constexpr int TitleBarChrome = 96;

// Widens a box to show its whole caption: a short message would otherwise
// leave the title bar too narrow for the application's name.
void FitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    // Title bars often draw in a bold or larger face than the box's text.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = std::max(QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()),
                                    box.fontMetrics().horizontalAdvance(box.windowTitle()));
    const int width = titleWidth * 5 / 4 + TitleBarChrome;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

QString ApplicationName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QMessageBox::Icon BoxIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: break;
    }
    return QMessageBox::Warning;
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons, MessageKind kind)
{
    DismissableBox box(BoxIcon(kind), caption, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = buttons == MsgButtons::Ok ? nullptr : box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(buttons == MsgButtons::OkCancelDefaultCancel ? cancel : ok);
    FitCaption(box);
    box.exec();
    return box.clickedButton() == ok && !box.Dismissed() ? IDOK : IDCANCEL;
}

QString FileDialogFilter(const QString& filter, const QString& pattern)
{
    if (filter.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))) return filter;
    return filter + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

bool ChooseFileToOpen(QWidget* owner, const QString& filter, const QString& pattern,
                      const QString& initialDir, std::string& path)
{
    QFileDialog dialog(owner, QString(), initialDir, FileDialogFilter(filter, pattern));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    path = QFileInfo(chosen.first()).absoluteFilePath().toStdString();
    return true;
}
