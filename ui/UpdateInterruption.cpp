// What a stray key or the close box does while an update writes: a device
// left half-written may not start, so nothing ends an update by accident.
#include "texts/TextTable.h"
#include "ui/CUpdateDlg.h"

bool CUpdateDlg::TakesDialogKeys() const { return !m_update.updating.load(); }

bool CUpdateDlg::MayClose()
{
    if (!m_update.updating.load()) return true;
    const int answer = m_ui.MessageBox(this, LoadText(TextStopUpdateQuestion), LoadText(TextTitle),
                                       MsgButtons::OkCancelDefaultCancel, MessageKind::Question);
    return answer == IDOK;
}
