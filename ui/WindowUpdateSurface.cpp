/*
 * Forwards the update procedure's output, sleep and clock to the window services, which must
 * outlive the surface since it holds only a reference.
 */
#include "ui/WindowUpdateSurface.h"

#include "texts/TextTable.h"
#include "ui/StatusTexts.h"

void WindowUpdateSurface::ShowProgress(int percent) { ui_.SetProgressPos(progress_, percent); }

void WindowUpdateSurface::ShowStage(UpdateStage stage, int percent, UpdateTarget target)
{
    ui_.SetControlText(IDC_STATUS, StatusText(ui_.UserUiLanguage(), stage, percent, target));
}

void WindowUpdateSurface::ShowMessage(const std::string& text, MessageKind kind)
{
    // Blocks the update until the user answers; the answer is dropped, since the box offers only
    // Ok.
    ui_.MessageBox(owner_, text, std::nullopt, MsgButtons::Ok, kind);
}

std::string WindowUpdateSurface::Text(int index) { return LoadText(ui_.UserUiLanguage(), index); }

void WindowUpdateSurface::Sleep(std::uint32_t milliseconds) { ui_.Sleep(milliseconds); }

std::uint64_t WindowUpdateSurface::NowMs() { return ui_.TickCountMs(); }
