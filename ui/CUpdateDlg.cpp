#include "ui/CUpdateDlg.h"

#include "texts/TextTable.h"

CUpdateDlg::CUpdateDlg(WindowServices& ui, HidBackend& backend) : m_hid(backend), m_ui(ui) {}

// A request still asking the device uses this object until it ends: it is
// waited for here, after the window is gone (its answer is dropped).
CUpdateDlg::~CUpdateDlg()
{
    m_closed = true;
    const ThreadHandle request = m_requestThread.exchange(kNoThread);
    if (request == kNoThread) return;
    m_ui.WaitForThread(request);
    m_ui.ReleaseThread(request);
}

int CUpdateDlg::OnInitDialog()
{
    m_ui.SetControlText(kDialogItself, "s");  // the template's caption, replaced below
    m_ui.HideControl(IDC_RESULT);
    m_ui.SetControlText(IDC_RESULT, LoadText(TextUpgraded));
    m_ui.SetControlText(IDC_STEPS, LoadText(TextWiredSteps));
    m_ui.SetProgressRange(IDC_PROGRESS, 0, 100);
    m_ui.SetProgressPos(IDC_PROGRESS, 0);
    m_ui.CheckRadio(IDC_WIRED);
    if (m_ui.UserUiLanguage() != kLangChineseSimplified) {
        m_ui.SetControlText(IDC_WIRED, WiredRadioEnglish);
        m_ui.SetControlText(IDC_WIRELESS, WirelessRadioEnglish);
    }
    m_header = FirmwareHeader{};
    m_ui.SetControlText(IDC_UPDATE, LoadText(TextUpdateButton));
    m_ui.SetControlText(kDialogItself, LoadText(TextTitle));
    CheckWiredDevice();
    return 1;
}

void CUpdateDlg::OnClose()
{
    m_closed = true;  // a request still asking the device ends without a box
    const ThreadHandle worker = m_update.worker.exchange(kNoThread);
    if (worker != kNoThread) m_ui.ReleaseThread(worker);
}

void CUpdateDlg::OnDestroy()
{
    std::lock_guard pollControl(m_poll.Control());
    StopPolling();
}

std::string CUpdateDlg::LoadText(int index) { return ::LoadText(m_ui.UserUiLanguage(), index); }

void CUpdateDlg::ShowText(const std::string& text)
{
    m_ui.MessageBox(this, text, std::nullopt, MsgButtons::Ok, MessageKind::Warning);
}
