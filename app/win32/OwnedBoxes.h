#pragma once
#include "app/win32/WindowsHeaders.h"

#include <string>

// The modal boxes and the open-file dialog, owned by the main dialog. All
// texts go to Windows as UTF-16. Both run on the UI thread.

// The application's name: the executable's file name without extension.
std::wstring ApplicationName();

// Shows `text` in a modal box over `owner` and waits for the answer: IDOK
// for OK, IDCANCEL for Cancel (and for Esc or the close box in an OK and
// Cancel box). Callers pass ApplicationName() for "no caption": Windows'
// own default would be "Error". `kind` chooses the icon; the box is wide
// enough for its whole caption.
UINT BoxIcon(MessageKind kind);
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, MsgButtons buttons,
                   MessageKind kind);

// The filter list GetOpenFileNameW takes: `name`, then `pattern`, each
// ended by a NUL, and one more NUL at the end.
std::wstring FileDialogFilter(const std::wstring& name, const std::wstring& pattern);

// Lets the user pick an existing file, starting in `initialDir` (Windows'
// own choice when empty). True and the file's full path in `path` when the
// user chose one. A default extension with a wildcard ("*.*") adds nothing.
bool ChooseFileToOpen(HWND owner, const std::wstring& filter, const std::wstring& defaultExt,
                      const std::wstring& initialDir, std::wstring& path);
