/*
 * Builds a trust root from plain files and permission bits, with the test's own effective user as
 * the trusted owner.
 */
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/trust/TrustFixtures.h"

TestTrustRoot::TestTrustRoot(const std::string& folder)
{
    m_locations.keyFolder = folder + "/trusted-keys";
    m_locations.policyFile = folder + "/policy.conf";
    m_locations.trustedOwner = geteuid();
    std::filesystem::create_directories(m_locations.keyFolder);
    // Explicit modes keep the result independent of the umask: only the owner may write until
    // OpenFolderToOthers.
    chmod(folder.c_str(), 0755);
    chmod(m_locations.keyFolder.c_str(), 0755);
}

TestTrustRoot::~TestTrustRoot() = default;

void TestTrustRoot::AddKey(const std::string& name, const std::string& text)
{
    const std::string path = m_locations.keyFolder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), 0644);
}

void TestTrustRoot::OpenFolderToOthers()
{
    chmod(m_locations.keyFolder.c_str(), 0777);
}

void TestTrustRoot::SetPolicy(const std::string& name, const std::string& value)
{
    m_policy.emplace_back(name, value);
    // The file is rewritten whole from m_policy, so earlier settings survive; a name set twice
    // gives two lines, in call order.
    std::ofstream out(m_locations.policyFile, std::ios::binary | std::ios::trunc);
    out << "# set by the test\n";
    for (const auto& [n, v] : m_policy) out << n << " = " << v << "\n";
    out.close();
    chmod(m_locations.policyFile.c_str(), 0644);
}
