/*
 * Finds fixtures in a folder fixed at compile time and reads them in binary, so signed bytes
 * arrive unchanged.
 */
#include "tests/trust/TrustFixtures.h"

#include <fstream>
#include <sstream>

std::string FixturePath(const std::string& name)
{
    return std::string(CORVANE_TRUST_FIXTURES) + "/" + name;
}

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
