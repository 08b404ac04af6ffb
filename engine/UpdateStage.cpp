#include "engine/UpdateStage.h"

#include "protocol/Products.h"

UpdateTarget TargetOf(Route route, std::uint32_t filePid)
{
    if (route == Route::Wireless) return UpdateTarget::KeyboardThroughDongle;
    return (filePid & 0xFFFF) == DonglePid ? UpdateTarget::Dongle : UpdateTarget::KeyboardOnCable;
}

bool CableDeviceIsDongle(UpdateTarget target) { return target != UpdateTarget::KeyboardOnCable; }
