/*
 * Turns a seed into a complete, repeatable update run: route, image, device state and fault rules.
 * DrawSchedule makes the random choices; the image and the old flash bytes come from generators of
 * their own, seeded from the same number, so their length does not shift the other draws.
 * ScheduleScenario then translates the schedule into the emulator's setup, and Describe prints it
 * for a replay. The order of the draws is part of what a seed means: adding, removing or moving
 * one changes the schedules of known seeds.
 */
#include "tests/faults/FaultSchedule.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "protocol/Reports.h"
#include "protocol/Products.h"

namespace {

// Draws with our own arithmetic on the engine's output, so that a seed means
// the same schedule with every standard library.
class Dice {
public:
    // The multiplication wraps at 64 bits and spreads neighbouring seeds far apart. It also keeps
    // these draws off the stream that ScheduleImage starts from the bare seed.
    explicit Dice(std::uint64_t seed) : engine_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Zero would be a division by zero, so it gives 0 and uses up no draw.
    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(engine_() % n); }
    // Both ends are included: Between(101, 999) is 101 + Below(899). Low must not be above high,
    // or the unsigned difference wraps.
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) { return low + Below(high - low + 1); }
    bool Percent(std::uint32_t p) { return Below(100) < p; }
    template <typename T, std::size_t N>
    T Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    std::mt19937_64 engine_;
};

std::uint32_t DrawImageSize(Dice& dice)
{
    // Chunk and block edges, where off-by-one faults live.
    constexpr std::uint32_t edges[] = {0, 1, 45, 46, 47, 4094, 4095, 4096, 4097, 8192, 12288};
    // One image in five sits on an edge. A chunk carries 46 bytes, so 4094 is exactly 89 chunks,
    // while 4095 and 4096 need a short 90th.
    if (dice.Percent(20)) return dice.Pick(edges);
    return dice.Between(1, 48 * 1024);
}

// Out of 100 rolls, 70 give a quick restart, 20 up to 20 seconds, 7 up to 55 seconds, and 3 more
// than the tool's minute. Nothing falls between 55 and 62 seconds, where timing alone could decide
// the outcome.
std::uint32_t DrawRestartDelay(Dice& dice)
{
    const std::uint32_t roll = dice.Below(100);
    if (roll < 70) return 1500;
    if (roll < 90) return dice.Between(2000, 20000);
    if (roll < 97) return dice.Between(20000, 55000);
    return dice.Between(62000, 90000);  // longer than the tool waits
}

// Requests the updated device receives in a fault-free run, roughly: a
// version query, begin, per block a comparison, an erase and 90 chunks,
// the verify pass, finish, restart and the last version query.
std::uint32_t ExpectedRequests(std::uint32_t imageSize)
{
    // Rounds up to whole blocks: 4097 bytes make 2 blocks and 5 + 2 * 93 = 191 requests. The 93
    // are the comparison, the erase, 90 chunks and the verify. An empty image leaves the 5.
    const std::uint32_t blocks = (imageSize + BlockSize - 1) / BlockSize;
    return 5 + blocks * 93;
}

// The one kind of request a rule may be limited to: mostly a framed
// command, now and then the route's queries.
int DrawCode(Dice& dice, const FaultSchedule& schedule)
{
    constexpr int framed[] = {CmdBeginUpdate, CmdEraseFlash,   CmdWriteFirmware,
                              CmdBlockCrc,    CmdFinishUpdate, CmdRestartDevice};
    constexpr int wirelessQueries[] = {QueryKeyboardVersionCode, QueryKeyboardLinkCode};
    if (!dice.Percent(20)) return dice.Pick(framed);
    // The wired route has a single query, so no draw is used for it.
    return schedule.Wireless() ? dice.Pick(wirelessQueries) : QueryDeviceVersionTag;
}

// Needs the schedule's route and image size, so both must be drawn before the first rule.
FaultRule DrawRule(Dice& dice, const FaultSchedule& schedule)
{
    // DropReply stands in the list twice, which gives it two chances in nine.
    constexpr FaultKind kinds[] = {FaultKind::DropReply,   FaultKind::LateReply,   FaultKind::BadStatus,
                                   FaultKind::WrongCode,   FaultKind::RefuseErase, FaultKind::RefuseChunk,
                                   FaultKind::Unplug,      FaultKind::RadioDrop,   FaultKind::DropReply};
    FaultRule rule;
    rule.kind = dice.Pick(kinds);
    // On the cable there is no radio to drop, so the rule becomes a late reply instead of having
    // no effect.
    if (rule.kind == FaultKind::RadioDrop && !schedule.Wireless()) rule.kind = FaultKind::LateReply;
    if (dice.Percent(30)) rule.onlyCode = DrawCode(dice, schedule);
    if (dice.Percent(50)) {
        // Pinned: from one request on, for a few requests it can hit, or
        // for good (a device that keeps refusing).
        const DeviceSelector updated = schedule.route == CampaignRoute::WiredDongle ? DeviceSelector::Dongle
                                                                                    : DeviceSelector::Keyboard;
        rule.device = dice.Percent(80) ? updated : DeviceSelector::Any;
        // The range follows the expected length of the run, so that the rule mostly starts while
        // requests are still coming.
        rule.atRequest = dice.Between(1, ExpectedRequests(schedule.imageSize));
        // One pinned rule in five gets 1000 requests, which outlasts the tool's retries; the
        // others end after at most 6.
        rule.count = dice.Percent(20) ? 1000 : dice.Between(1, 6);
    } else {
        constexpr double chances[] = {0.002, 0.01, 0.03, 0.06, 0.1};
        rule.device = DeviceSelector::Any;
        // An unplug keeps the lowest chance, as it breaks far more than one reply. The largest
        // image, 49152 bytes, expects 1121 requests, and 0.002 of those is about two unplugs.
        rule.probability = rule.kind == FaultKind::Unplug ? 0.002 : dice.Pick(chances);
    }
    return rule;
}

// Describe writes these names into its fault lines, so they must stay the words the scenario file
// uses.
const char* KindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::DropReply: return "drop_reply";
    case FaultKind::LateReply: return "late_reply";
    case FaultKind::BadStatus: return "bad_status";
    case FaultKind::WrongCode: return "wrong_code";
    case FaultKind::RefuseErase: return "refuse_erase";
    case FaultKind::RefuseChunk: return "refuse_chunk";
    case FaultKind::Unplug: return "unplug";
    case FaultKind::RadioDrop: return "radio_drop";
    }
    return "?";
}

const char* SelectorName(DeviceSelector selector)
{
    switch (selector) {
    case DeviceSelector::Keyboard: return "keyboard";
    case DeviceSelector::Dongle: return "dongle";
    case DeviceSelector::Any: return "any";
    }
    return "?";
}

const char* RouteName(CampaignRoute route)
{
    switch (route) {
    case CampaignRoute::WiredKeyboard: return "wired keyboard";
    case CampaignRoute::WiredDongle: return "wired dongle";
    case CampaignRoute::WirelessKeyboard: return "wireless keyboard";
    }
    return "?";
}

const char* FlashName(StartingFlash flash)
{
    switch (flash) {
    case StartingFlash::Blank: return "blank";
    case StartingFlash::OldFirmware: return "old firmware";
    case StartingFlash::SomeBlocks: return "some of the file's blocks";
    case StartingFlash::WholeImage: return "the file's image";
    }
    return "?";
}

}  // namespace

std::uint16_t FaultSchedule::FilePid() const
{
    // The wireless route opens the dongle, but the file is still one for the keyboard.
    return route == CampaignRoute::WiredDongle ? DonglePid : KeyboardPid;
}

FaultSchedule DrawSchedule(std::uint64_t seed)
{
    Dice dice(seed);
    FaultSchedule schedule;
    schedule.seed = seed;
    // 40 of 100 seeds update the keyboard by cable, 20 the dongle, and 40 the keyboard by radio.
    const std::uint32_t routeRoll = dice.Below(100);
    schedule.route = routeRoll < 40   ? CampaignRoute::WiredKeyboard
                     : routeRoll < 60 ? CampaignRoute::WiredDongle
                                      : CampaignRoute::WirelessKeyboard;
    schedule.otherProductOnCable = dice.Percent(50);
    schedule.imageSize = DrawImageSize(dice);
    // Mostly a new version; now and then the device's own (1.00), so that a
    // device that never finished could still report the file's version.
    schedule.fileVersion = dice.Percent(5) ? 100 : static_cast<std::uint16_t>(dice.Between(101, 999));
    schedule.fileBeta = dice.Percent(20) ? static_cast<std::uint16_t>(dice.Between(1, 9)) : 0;
    constexpr StartingFlash flashes[] = {StartingFlash::Blank, StartingFlash::OldFirmware,
                                         StartingFlash::SomeBlocks, StartingFlash::WholeImage};
    schedule.startingFlash = dice.Pick(flashes);
    schedule.restartDelayMs = DrawRestartDelay(dice);
    schedule.replugDelayMs = dice.Between(300, 5000);
    // One seed in ten has no faults at all, so the plain update is covered too.
    const std::uint32_t rules = dice.Percent(10) ? 0 : dice.Between(1, 4);
    for (std::uint32_t i = 0; i < rules; ++i) schedule.faults.push_back(DrawRule(dice, schedule));
    return schedule;
}

std::vector<std::uint8_t> ScheduleImage(const FaultSchedule& schedule)
{
    std::vector<std::uint8_t> image(schedule.imageSize);
    std::mt19937_64 bytes(schedule.seed);
    // Takes the top byte of each 64-bit output. The standard fixes this engine's sequence, so a
    // seed gives the same image everywhere.
    for (auto& byte : image) byte = static_cast<std::uint8_t>(bytes() >> 56);
    return image;
}

// The result is empty for a blank device and otherwise as long as the image. With SomeBlocks and
// 10000 bytes, blocks 0 and 2 are copied from the image, the last cut to 1808 bytes, while block 1
// keeps the old bytes.
std::vector<std::uint8_t> ScheduleStartingFlash(const FaultSchedule& schedule, const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> old(image.size());
    // The inverted seed starts another sequence than the image's, so old and new firmware differ.
    std::mt19937_64 bytes(~schedule.seed);
    for (auto& byte : old) byte = static_cast<std::uint8_t>(bytes() >> 56);
    switch (schedule.startingFlash) {
    case StartingFlash::Blank: return {};
    case StartingFlash::OldFirmware: return old;
    case StartingFlash::WholeImage: return image;
    case StartingFlash::SomeBlocks: break;
    }
    // Every other block already holds the file's bytes.
    for (std::size_t at = 0; at < image.size(); at += 2 * BlockSize)
        std::copy_n(image.begin() + static_cast<long>(at), std::min<std::size_t>(BlockSize, image.size() - at),
                    old.begin() + static_cast<long>(at));
    return old;
}

Scenario ScheduleScenario(const FaultSchedule& schedule, const std::vector<std::uint8_t>& image, double timeScale)
{
    Scenario scenario;
    scenario.seed = schedule.seed;
    scenario.timeScale = timeScale;
    scenario.restartDelayMs = schedule.restartDelayMs;
    scenario.replugDelayMs = schedule.replugDelayMs;
    scenario.faults = schedule.faults;
    const bool dongleUpdated = schedule.route == CampaignRoute::WiredDongle;
    // References into the scenario, so what is set through them lands in the returned object. On
    // the wireless route the updated device is the keyboard.
    EmulatedDeviceSetup& updated = dongleUpdated ? scenario.dongle : scenario.keyboard;
    EmulatedDeviceSetup& other = dongleUpdated ? scenario.keyboard : scenario.dongle;
    updated.flash = ScheduleStartingFlash(schedule, image);
    // Wireless, the dongle must be there and the keyboard is reached over
    // the radio; its cable is the "other product" then.
    if (schedule.Wireless()) {
        scenario.dongle.onCable = true;
        scenario.keyboard.onCable = schedule.otherProductOnCable;
    } else {
        updated.onCable = true;
        other.onCable = schedule.otherProductOnCable;
    }
    return scenario;
}

std::string Describe(const FaultSchedule& schedule)
{
    char line[256];
    std::string text;
    // The buffer is reused for each formatted piece, and snprintf cuts a line that is too long
    // instead of writing past the end.
    std::snprintf(line, sizeof line,
                  "seed %llu: %s%s, image %u bytes, file version 0x%x for pid 0x%04x, flash holds %s\n",
                  static_cast<unsigned long long>(schedule.seed), RouteName(schedule.route),
                  schedule.otherProductOnCable ? " (the other product on its cable too)" : "", schedule.imageSize,
                  schedule.VersionWord(), schedule.FilePid(), FlashName(schedule.startingFlash));
    text += line;
    // The rest in the scenario file's own syntax, to paste into a .scn file.
    std::snprintf(line, sizeof line, "  restart.delay_ms = %u\n  replug.delay_ms = %u\n", schedule.restartDelayMs,
                  schedule.replugDelayMs);
    text += line;
    for (const FaultRule& rule : schedule.faults) {
        // A request number above 0 marks a pinned rule, printed with its count. At 0 the rule
        // works by chance, and to_string gives six decimals, such as p=0.002000.
        std::string how = rule.atRequest > 0 ? "at=" + std::to_string(rule.atRequest) +
                                                   " count=" + std::to_string(rule.count)
                                             : "p=" + std::to_string(rule.probability);
        // A negative code means that the rule is not limited to one kind of request.
        if (rule.onlyCode >= 0) {
            std::snprintf(line, sizeof line, " code=0x%x", static_cast<unsigned>(rule.onlyCode));
            how += line;
        }
        text += std::string("  fault = ") + KindName(rule.kind) + " device=" + SelectorName(rule.device) + " " +
                how + "\n";
    }
    if (schedule.faults.empty()) text += "  (no faults)\n";
    return text;
}
