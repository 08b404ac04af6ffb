#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/UpdateProcedure.h"
#include "engine/UpdateSurface.h"
#include "texts/TextTable.h"

// Records everything the update procedure shows, in order: "progress 33",
// "message <text>", "text <index>" (a text looked up) and "sleep <ms>". It
// answers texts in English, and its sleep and clock run at `scale` (the
// emulator's), so that the waits for a restarting device cost little.
class RecordingSurface : public UpdateSurface {
public:
    explicit RecordingSurface(double scale) : scale_(scale) {}

    void ShowProgress(int percent) override { events_.push_back("progress " + std::to_string(percent)); }
    // Stages go to a list of their own: "writing 33", "restarting 100".
    void ShowStage(UpdateStage stage, int percent, UpdateTarget target) override
    {
        static const char* const names[] = {"comparing", "erasing",    "writing",
                                            "verifying", "restarting", "unplugged"};
        static const char* const targets[] = {"keyboard", "keyboard via dongle", "dongle"};
        stages_.push_back(std::string(names[static_cast<int>(stage)]) + " " + std::to_string(percent) + " " +
                          targets[static_cast<int>(target)]);
    }
    const std::vector<std::string>& Stages() const { return stages_; }
    void ShowMessage(const std::string& text, MessageKind) override { events_.push_back("message " + text); }

    std::string Text(int index) override
    {
        events_.push_back("text " + std::to_string(index));
        return LoadText(kLangEnglishUS, index);
    }

    void Sleep(std::uint32_t milliseconds) override
    {
        events_.push_back("sleep " + std::to_string(milliseconds));
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds * scale_));
    }

    std::uint64_t NowMs() override
    {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint64_t>(elapsed.count() / scale_);
    }

    // The events, with each run of equal sleeps shown once: how many looks
    // a restart takes depends on timing, their order does not.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& event : events_) {
            const bool repeatedSleep = !events.empty() && event.starts_with("sleep ") && events.back() == event;
            if (!repeatedSleep) events.push_back(event);
        }
        return events;
    }

    // The same without the pauses between looks at the old handle after a
    // restart: whether the device had already left at the first look
    // depends on timing.
    std::vector<std::string> EventsWithoutLeaveWait() const
    {
        std::vector<std::string> events = Events();
        std::erase(events, "sleep " + std::to_string(UpdateProcedure::LeavePauseMs));
        return events;
    }

private:
    double scale_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::vector<std::string> events_;
    std::vector<std::string> stages_;
};
