/*
 * Supplies settings with no extra authority file and FetchLimits' default times.
 */
#include "net/NetSettings.h"

NetSettings SystemNetSettings()
{
    return {};
}
