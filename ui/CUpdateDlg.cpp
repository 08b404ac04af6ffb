#include "ui/CUpdateDlg.h"

#include "ui/TextTable.h"

CUpdateDlg::CUpdateDlg(WindowServices& ui, HidBackend& backend) : m_hid(backend), m_ui(ui) {}

CUpdateDlg::~CUpdateDlg()
{
    CUpdateDlg* self = this;
    g_dlg.compare_exchange_strong(self, nullptr);
}

int CUpdateDlg::OnInitDialog()
{
    m_ui.SetControlText(kDialogItself, "s");  // the template's caption, replaced below
    g_btnUpdate = IDC_UPDATE;
    g_progress = IDC_PROGRESS;
    g_txtResult = IDC_RESULT;
    m_ui.HideControl(g_txtResult);
    m_ui.SetControlText(g_txtResult, LoadText(TextUpgraded));
    g_txtSteps = IDC_STEPS;
    m_ui.SetControlText(g_txtSteps, LoadText(TextWiredSteps));
    m_ui.SetProgressRange(g_progress, 0, 100);
    m_ui.SetProgressPos(g_progress, 0);
    g_radioWired = IDC_WIRED;
    g_radioWireless = IDC_WIRELESS;
    m_ui.CheckRadio(g_radioWired);
    if (m_ui.UserUiLanguage() != kLangChineseSimplified) {
        m_ui.SetControlText(g_radioWired, WiredRadioEnglish);
        m_ui.SetControlText(g_radioWireless, WirelessRadioEnglish);
    }
    m_header = FirmwareHeader{};
    m_ui.SetControlText(g_btnUpdate, LoadText(TextUpdateButton));
    m_ui.SetControlText(kDialogItself, LoadText(TextTitle));
    g_dlg = this;
    CheckWiredDevice();
    return 1;
}

void CUpdateDlg::OnClose()
{
    m_closed = true;  // a request still asking the device ends without a box
    for (ThreadHandle thread : {g_updateThread.exchange(kNoThread), m_requestThread.exchange(kNoThread)})
        if (thread != kNoThread) m_ui.ReleaseThread(thread);
}

void CUpdateDlg::OnDestroy()
{
    std::lock_guard pollControl(m_pollControl);
    StopPolling();
}

std::string CUpdateDlg::LoadText(int index) { return ::LoadText(m_ui.UserUiLanguage(), index); }

void CUpdateDlg::ShowText(const std::string& text)
{
    m_ui.MessageBox(this, text, std::nullopt, MsgButtons::Ok);
}
