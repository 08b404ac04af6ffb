/*
 * Lets several device updates share one progress bar and one status line. Each device gets a small
 * surface that adds its index and forwards to the shared DevicesOnOneBar, which keeps a percentage
 * and a done flag per device. Progress moves the bar to the mean, while stage changes and finished
 * devices rewrite the count. The mutex covers the per-device figures and is released before the
 * window services are called.
 */
#include "ui/SeveralDevicesSurface.h"

#include <numeric>

#include "engine/VersionTexts.h"
#include "texts/TextTable.h"
#include "ui/DialogControls.h"
#include "ui/StatusTexts.h"

namespace {

class OneOfSeveral : public UpdateSurface {
public:
    OneOfSeveral(DevicesOnOneBar& bar, std::size_t index) : bar_(bar), index_(index) {}

    void ShowProgress(int percent) override { bar_.Progress(index_, percent); }
    // Each device's stage would overwrite the others': the line counts them instead.
    void ShowStage(UpdateStage, int, UpdateTarget) override { bar_.ShowStatus(); }
    void ShowMessage(const std::string& text, MessageKind kind) override { bar_.Message(index_, text, kind); }
    std::string Text(int index) override { return LoadText(bar_.Ui().UserUiLanguage(), index); }
    void Sleep(std::uint32_t milliseconds) override { bar_.Ui().Sleep(milliseconds); }
    std::uint64_t NowMs() override { return bar_.Ui().TickCountMs(); }

private:
    DevicesOnOneBar& bar_;
    std::size_t index_;
};

}  // namespace

// The members' declaration order matters: addresses_ is filled before messages_, percents_ and
// done_ take their size from it.
DevicesOnOneBar::DevicesOnOneBar(WindowServices& ui, const void* owner, ControlHandle progress,
                                 std::vector<std::string> addresses)
    : ui_(ui),
      owner_(owner),
      progress_(progress),
      addresses_(std::move(addresses)),
      messages_(addresses_.size(), &ui),
      percents_(addresses_.size(), 0),
      done_(addresses_.size(), false)
{
    for (std::size_t i = 0; i < addresses_.size(); ++i) surfaces_.push_back(std::make_unique<OneOfSeveral>(*this, i));
}

void DevicesOnOneBar::Progress(std::size_t index, int percent)
{
    int mean = 0;
    {
        std::lock_guard lock(mutex_);
        percents_[index] = percent;
        // Integer mean: two devices at 50 and 25 give 75 / 2 = 37. A valid index implies at least
        // one entry, so the divisor is not zero.
        mean = std::accumulate(percents_.begin(), percents_.end(), 0) / static_cast<int>(percents_.size());
    }
    ui_.SetProgressPos(progress_, mean);
}

void DevicesOnOneBar::Done(std::size_t index)
{
    {
        std::lock_guard lock(mutex_);
        done_[index] = true;
        // An ended update counts as 100 whatever its last percentage, so a device that stopped
        // early does not hold down the mean in later Progress calls.
        percents_[index] = 100;
    }
    ShowStatus();
}

void DevicesOnOneBar::ShowStatus()
{
    unsigned done = 0;
    {
        std::lock_guard lock(mutex_);
        for (const bool one : done_) done += one ? 1u : 0u;
    }
    ui_.SetControlText(IDC_STATUS, Format(LoadText(ui_.UserUiLanguage(), TextDevicesDone).c_str(), done,
                                          static_cast<unsigned>(addresses_.size())));
}

void DevicesOnOneBar::Message(std::size_t index, const std::string& text, MessageKind kind)
{
    // The pointer is read without the lock, so ShowMessagesThrough must not run at the same time.
    messages_[index]->MessageBox(owner_, addresses_[index] + ": " + text, std::nullopt, MsgButtons::Ok, kind);
}
