#include "ui/DonglePoll.h"

#include "ui/WindowServices.h"

bool DonglePoll::Start(WindowServices& ui, std::function<void()> routine)
{
    m_running = true;
    {
        std::lock_guard life(m_life);
        m_live = true;
    }
    const ThreadHandle thread = ui.StartThread(std::move(routine));
    m_thread = thread;
    if (thread != kNoThread) return true;
    m_running = false;
    return false;
}

void DonglePoll::Stop(WindowServices& ui)
{
    const ThreadHandle thread = m_thread.load();
    if (thread == kNoThread) return;
    m_running = false;
    ui.WaitForThread(thread);
    ui.ReleaseThread(thread);
    m_thread = kNoThread;
}

bool DonglePoll::MayGoOn(const std::atomic<bool>& updating)
{
    std::lock_guard life(m_life);
    if (!updating && m_running) return true;
    m_live = false;
    return false;
}

bool DonglePoll::StillPolling()
{
    std::lock_guard life(m_life);
    return m_live;
}
