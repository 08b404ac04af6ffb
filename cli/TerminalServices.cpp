#include "cli/TerminalServices.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "system/Utf8Path.h"

TerminalServices::TerminalServices(TerminalSettings settings)
    : settings_(std::move(settings)), progress_(stderr, settings_.progressBar, settings_.label)
{
}

// Threads still running are left to end with the process (ThreadTable).
TerminalServices::~TerminalServices() = default;

void TerminalServices::EndProgressLine()
{
    std::lock_guard lock(outputMutex_);
    progress_.EndLine();
}

void TerminalServices::SetControlText(ControlHandle control, const std::string& text)
{
    if (control != IDC_STATUS) return;
    std::lock_guard lock(outputMutex_);
    progress_.ShowStatus(text);
}

void TerminalServices::SetProgressPos(ControlHandle, int position)
{
    std::lock_guard lock(outputMutex_);
    progress_.Show(position);
}

int TerminalServices::RadioState(ControlHandle control) { return checkedRadio_.load() == control ? 1 : 0; }

// The two radio buttons form one group: checking one unchecks the other.
void TerminalServices::CheckRadio(ControlHandle control) { checkedRadio_ = control; }

int TerminalServices::MessageBox(const void*, const std::string& text, const std::optional<std::string>&,
                                 MsgButtons buttons, MessageKind)
{
    std::lock_guard lock(outputMutex_);
    PrintLocked(stdout, text);
    if (buttons == MsgButtons::Ok) return IDOK;
    const int answer = AnswerConfirmation();
    if (answer == IDOK) progress_.Start();
    return answer;
}

// The box with OK and Cancel is the update's confirmation.
int TerminalServices::AnswerConfirmation()
{
    if (settings_.assumeYes) return IDOK;
    if (!settings_.canAsk) {
        std::fputs("corvane-fw: no terminal to ask whether to go on, so the answer is Cancel "
                   "(pass --yes to update without asking)\n",
                   stderr);
        return IDCANCEL;
    }
    std::fputs("Update now? [y/N] ", stdout);
    std::fflush(stdout);
    std::string reply;
    if (!std::getline(std::cin, reply)) {  // end of input closes the box
        std::fputc('\n', stdout);
        return IDCANCEL;
    }
    for (char& c : reply) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return reply == "y" || reply == "yes" ? IDOK : IDCANCEL;
}

// Callers hold outputMutex_. Texts are printed as they stand; one that does
// not end its last line gets a line break, so the next output starts afresh.
void TerminalServices::PrintLocked(std::FILE* stream, const std::string& text)
{
    progress_.EndLine();
    std::string lines = text;
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    if (!settings_.label.empty()) {
        std::string labelled;
        for (std::size_t start = 0; start < lines.size();) {
            const std::size_t end = lines.find('\n', start) + 1;
            labelled += settings_.label + lines.substr(start, end - start);
            start = end;
        }
        lines = labelled;
    }
    std::fputs(lines.c_str(), stream);
    std::fflush(stream);
}

bool TerminalServices::OpenFileDialog(const void*, const std::string&, const std::string&, const std::string&,
                                      const std::string&, std::string& path)
{
    path = settings_.chosenFile;
    return true;
}

std::string TerminalServices::CurrentDirectory()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::string() : Utf8FromPath(directory);
}

ThreadHandle TerminalServices::StartThread(std::function<void()> routine)
{
    return threads_.Start(std::move(routine));
}

// Control changes from other threads are carried out where they are asked,
// so the wait has nothing to pump; it only waits.
void TerminalServices::WaitForThread(ThreadHandle thread)
{
    while (!threads_.WaitFor(thread, std::chrono::milliseconds(50))) {
    }
}

void TerminalServices::ReleaseThread(ThreadHandle thread) { threads_.Release(thread); }

// Time passes as fast as the emulated devices' clock, like the pauses.
std::uint64_t TerminalServices::TickCountMs()
{
    const double scale = settings_.sleepScale > 0.0 ? settings_.sleepScale : 1.0;
    return static_cast<std::uint64_t>(static_cast<double>(WindowServices::TickCountMs()) / scale);
}

void TerminalServices::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds * settings_.sleepScale));
}

// A debugger's output is one line on standard error.
void TerminalServices::DebugOutput(const std::string& text)
{
    std::lock_guard lock(outputMutex_);
    PrintLocked(stderr, text);
}
