#include "engine/UpdateStage.h"

#include "protocol/Products.h"

UpdateTarget TargetOf(bool wireless, std::uint32_t filePid)
{
    if (wireless) return UpdateTarget::KeyboardThroughDongle;
    return (filePid & 0xFFFF) == DonglePid ? UpdateTarget::Dongle : UpdateTarget::KeyboardOnCable;
}
