/*
 * Constructs the hidapi backend, which initialises hidapi, and passes on its ownership.
 */
#include "hid/SystemHidBackend.h"

#include "hid/linux/HidapiBackend.h"

std::unique_ptr<HidBackend> MakeSystemHidBackend() { return std::make_unique<HidapiBackend>(); }
