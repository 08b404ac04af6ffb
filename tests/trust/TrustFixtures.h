#pragma once
#include <string>
#include <vector>

#include "trust/TrustLocations.h"

// The minisign-made keys and signatures (make_fixtures.sh, at build time).
std::string FixturePath(const std::string& name);
std::string ReadFixture(const std::string& name);

// A trust root in a test's folder, laid out the way the system's is, with
// the platform's way of setting the policy (policy.conf on Linux, the
// registry under wine on Windows). trust/TrustLocations.h tells how the
// installed programs find theirs.
class TestTrustRoot {
public:
    explicit TestTrustRoot(const std::string& folder);
    ~TestTrustRoot();
    TestTrustRoot(const TestTrustRoot&) = delete;
    TestTrustRoot& operator=(const TestTrustRoot&) = delete;

    const TrustLocations& Locations() const { return m_locations; }
    // Puts a key file into the key folder, writable by its owner alone.
    void AddKey(const std::string& name, const std::string& text);
    // Lets everybody write the key folder.
    void OpenFolderToOthers();
    // Sets one policy value ("yes"/"no", or anything else to damage it).
    void SetPolicy(const std::string& name, const std::string& value);

private:
    TrustLocations m_locations;
    std::vector<std::pair<std::string, std::string>> m_policy;
};
