/*
 * Joins the distribution's name and the kernel's as "Name 1.0; Linux 6.1.0", and returns just one
 * of them, without the separator, when the other is unknown.
 */
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "records/SystemVersion.h"

std::string ThisSystemVersion()
{
    // The distribution's own name for itself, then the kernel.
    std::string distribution;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // "PRETTY_NAME=" is 12 characters long; the loop reads on, so the last such line counts.
        distribution = line.substr(12);
        if (distribution.size() >= 2 && distribution.front() == '"' && distribution.back() == '"')
            distribution = distribution.substr(1, distribution.size() - 2);
    }
    utsname names{};
    const std::string kernel = ::uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "";
    if (distribution.empty()) return kernel;
    return kernel.empty() ? distribution : distribution + "; " + kernel;
}
