#pragma once
#include <QMessageBox>
#include <QString>
#include <string>

#include "ui/WindowServices.h"

class QWidget;

// The modal boxes and the open-file dialog, owned by the main window. Both
// run on the UI thread.

// The application's name: the executable's file name without extension.
QString ApplicationName();

// Shows `text` in a modal box over `owner` and waits for the answer: IDOK
// for OK, IDCANCEL for Cancel and for a box closed without a button. Its
// icon says what it is about; it is wide enough for its whole caption.
QMessageBox::Icon BoxIcon(MessageKind kind);
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons, MessageKind kind);

// The filter the file dialog lists: `filter` as given when it already names
// `pattern` in brackets ("File type(*.dat)"), else with the pattern added.
QString FileDialogFilter(const QString& filter, const QString& pattern);

// Lets the user pick an existing file, starting in `initialDir`. True and
// the file's absolute path in `path` when the user chose one.
bool ChooseFileToOpen(QWidget* owner, const QString& filter, const QString& pattern,
                      const QString& initialDir, std::string& path);
