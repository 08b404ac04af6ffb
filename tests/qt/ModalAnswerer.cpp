/*
 * Watches for modal windows on a timer, records what each one shows and then answers it from the
 * script. The timer fires inside the modal window's own event loop, so a test can stay blocked in
 * the call that opened it. Each window is handled once.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

ModalAnswerer::ModalAnswerer()
{
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start(5);
}

void ModalAnswerer::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == lastSeen_) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Marked before answering, so a tick that arrives during the answer does not handle the
        // box again.
        lastSeen_ = modal;
        // The box as laid out for showing: wide enough for its caption?
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        boxes_.push_back({box->text(), box->windowTitle(), box->parentWidget(), box->icon(),
                          box->width() >= title.horizontalAdvance(box->windowTitle())});
        // Passive mode leaves the scripted answers unused and applies to message boxes only; file
        // dialogs are still answered.
        if (passive_) return;
        const Answer answer = boxAnswers_.empty() ? Answer::Ok : boxAnswers_.front();
        if (!boxAnswers_.empty()) boxAnswers_.pop_front();
        if (answer == Answer::CloseBox) box->close();
        else if (answer == Answer::Enter) QTest::keyClick(box, Qt::Key_Return);
        else box->button(answer == Answer::Ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        lastSeen_ = modal;
        fileDialogs_.push_back({dialog->nameFilters(), dialog->directory().absolutePath(), dialog->parentWidget()});
        if (!filePath_) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(*filePath_));
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the file
        // dialog's version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as its Open button does
    }
}
