#include "cli/ReplayServices.h"

#include <thread>

#include "records/ReplayBackend.h"

ReplayServices::ReplayServices(TerminalSettings settings, ReplayBackend& player)
    : TerminalServices(std::move(settings)), player_(player)
{
}

int ReplayServices::MessageBox(const void*, const std::string& text, const std::optional<std::string>&, MsgButtons,
                              MessageKind)
{
    return player_.Message(text) ? IDOK : IDCANCEL;
}

void ReplayServices::Sleep(std::uint32_t milliseconds)
{
    clockMs_ += milliseconds;
    std::this_thread::yield();  // a poll that pauses between probes does not spin its core alone
}
