/*
 * Settles which fault, if any, hits a request by walking the rules in list order. FaultApplies is
 * a stateless match of rule against request; Fires adds the rule's remaining count or a random
 * draw, and Decide records the hit. The rules and the requests together determine how many random
 * numbers are drawn, so reordering rules or adding a draw shifts later outcomes for the same seed.
 */
#include "emulator/FaultInjector.h"

#include <utility>

#include "protocol/Reports.h"

namespace {

bool DeviceMatches(DeviceSelector selector, EmulatedProduct device)
{
    switch (selector) {
    case DeviceSelector::Keyboard: return device == EmulatedProduct::Keyboard;
    case DeviceSelector::Dongle: return device == EmulatedProduct::Dongle;
    case DeviceSelector::Any: return true;
    }
    return false;
}

bool KindApplies(FaultKind kind, const RequestFacts& facts)
{
    switch (kind) {
    case FaultKind::BadStatus:
    case FaultKind::WrongCode: return facts.framed;
    case FaultKind::RefuseErase: return facts.framed && facts.code == CmdEraseFlash;
    case FaultKind::RefuseChunk: return facts.framed && facts.code == CmdWriteFirmware;
    case FaultKind::RadioDrop: return facts.overRadio;
    case FaultKind::DropReply:
    case FaultKind::LateReply:
    case FaultKind::Unplug: return true;
    }
    return false;
}

}  // namespace

bool FaultApplies(const FaultRule& rule, const RequestFacts& facts)
{
    // The sign test must come first: cast to unsigned, -1 would be compared as code 0xFFFFFFFF.
    const bool codeMatches = rule.onlyCode < 0 || static_cast<std::uint32_t>(rule.onlyCode) == facts.code;
    return codeMatches && DeviceMatches(rule.device, facts.device) && KindApplies(rule.kind, facts);
}

// rules_ is declared before fired_, so it already holds the moved list when fired_ takes its size;
// the parameter is moved from by then.
FaultInjector::FaultInjector(std::vector<FaultRule> rules, std::uint64_t seed)
    : rules_(std::move(rules)), fired_(rules_.size(), 0), random_(seed)
{
}

FaultDecision FaultInjector::Decide(const RequestFacts& facts)
{
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (!Fires(i, facts)) continue;
        ++fired_[i];
        // The short circuit draws a number for radio drops only.
        const bool requestLost = rules_[i].kind == FaultKind::RadioDrop && (random_() & 1) != 0;
        return {rules_[i].kind, requestLost, rules_[i].backAfterMs};
    }
    return {};
}

bool FaultInjector::Fires(std::size_t ruleIndex, const RequestFacts& facts)
{
    const FaultRule& rule = rules_[ruleIndex];
    if (!FaultApplies(rule, facts)) return false;
    // A rule at request N waits for the first request from N on that it
    // can hit, so "refuse_erase at=1" refuses the first erase.
    if (rule.atRequest > 0) return facts.number >= rule.atRequest && fired_[ruleIndex] < rule.count;
    // Draws even when the rule then misses. A probability of 1 fires each time, since NextUnit
    // stays below 1.
    return NextUnit() < rule.probability;
}

double FaultInjector::NextUnit()
{
    // Keeps the top 53 bits, which a double holds exactly; the largest result is (2^53 - 1) /
    // 2^53.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}
