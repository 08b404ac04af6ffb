#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "emulator/EmulatedProduct.h"
#include "emulator/Scenario.h"

// What the injector knows of one request.
struct RequestFacts {
    EmulatedProduct device = EmulatedProduct::Keyboard;  // the device the request counts for
    std::uint32_t number = 0;   // 1-based count of that device's requests
    std::uint32_t code = 0;     // as RequestRoute gives it
    bool framed = false;        // status and code faults need a framed reply
    bool overRadio = false;     // radio drops need a radio hop
};

struct FaultDecision {
    std::optional<FaultKind> kind;  // none: the request goes through as usual
    bool requestLost = false;       // radio drop: the request (true) or its reply was lost
    std::optional<std::uint32_t> backAfterMs;  // unplug: the rule's own time off the bus
};

// Decides, from a seed, which fault hits a request. The same rules, seed
// and sequence of requests always give the same faults.
class FaultInjector {
public:
    FaultInjector(std::vector<FaultRule> rules, std::uint64_t seed);

    // The first rule in list order that fires wins; later rules are not
    // consulted for this request.
    FaultDecision Decide(const RequestFacts& facts);

private:
    bool Fires(std::size_t ruleIndex, const RequestFacts& facts);
    double NextUnit();  // uniform in [0, 1), the same on every platform

    std::vector<FaultRule> rules_;
    std::vector<std::uint32_t> fired_;  // per rule, how often it fired
    std::mt19937_64 random_;
};

// Whether a fault kind can hit a request of this shape at all.
bool FaultApplies(const FaultRule& rule, const RequestFacts& facts);
