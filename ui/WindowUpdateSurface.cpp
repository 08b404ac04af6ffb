#include "ui/WindowUpdateSurface.h"

#include "texts/TextTable.h"

void WindowUpdateSurface::ShowProgress(int percent) { ui_.SetProgressPos(progress_, percent); }

void WindowUpdateSurface::ShowMessage(const std::string& text)
{
    ui_.MessageBox(owner_, text, std::nullopt, MsgButtons::Ok);
}

std::string WindowUpdateSurface::Text(int index) { return LoadText(ui_.UserUiLanguage(), index); }

void WindowUpdateSurface::Sleep(std::uint32_t milliseconds) { ui_.Sleep(milliseconds); }

std::uint64_t WindowUpdateSurface::NowMs() { return ui_.TickCountMs(); }
