// The update request's checks of whom the file comes from and what the
// administrator allows: all before any device is asked.
#include "engine/VersionTexts.h"
#include "texts/TextTable.h"
#include "ui/CUpdateDlg.h"

const FirmwareTrust& CUpdateDlg::Trust()
{
    if (!m_trust) {
        m_trust = std::make_shared<const FirmwareTrust>(LoadFirmwareTrust(SystemTrustLocations()));
        for (const std::string& warning : m_trust->warnings) m_ui.DebugOutput("trust: " + warning + "\n");
    }
    return *m_trust;
}

bool CUpdateDlg::CheckChosenSignature()
{
    const FirmwareTrust& trust = Trust();
    m_signature = CheckFirmwareSignature(trust, m_path, m_header, m_image, m_signaturePath);
    if (m_observer != nullptr) m_observer->SignatureChecked(SignatureStateWord(m_signature.state), m_signature.keyId);
    switch (DecideOnSignature(trust, m_signature)) {
    case TrustDecision::Go:
        return true;
    case TrustDecision::RefuseBadSignature:
        ShowText(LoadText(TextSignatureBad));
        SetOutcome(UpdateOutcome::SignatureRefused);
        return false;
    case TrustDecision::RefuseUnsigned:
        ShowText(LoadText(TextSignatureRequired));
        SetOutcome(UpdateOutcome::SignatureRequired);
        return false;
    }
    return false;
}

bool CUpdateDlg::RouteAllowed(bool wireless)
{
    if (!wireless || Trust().policy.allowWirelessUpdates.value) return true;
    ShowText(LoadText(TextWirelessRefused));
    SetOutcome(UpdateOutcome::WirelessRefused);
    return false;
}

// Under the confirmation: who signed the file, from its trusted comment.
std::string CUpdateDlg::SignerLine()
{
    if (m_signature.state != SignatureState::Valid) return {};
    return Format(LoadText(TextSignedBy).c_str(), m_signature.signer.c_str());
}
