# Linux: hidapi on hidraw for the devices, a libudev monitor for device
# changes, a logind lock against sleep, and the Qt window.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

if(CORVANE_BUILD_GUI)
  set(CORVANE_WINDOW_DIR app/qt)
endif()
# The benchmark reads Linux process figures; the package is a Debian one;
# corvane-gadget builds USB gadgets through Linux's configfs.
set(CORVANE_PLATFORM_TOOL_DIRS bench packaging gadget)
# Tests that need this system: logind, the Qt window, the command line
# (fork and pseudo-terminals), the fault campaign (six minutes under wine,
# so it runs here, under every sanitizer), the package and the wire records
# (made with the Linux corvane-fw).
set(CORVANE_PLATFORM_TEST_DIRS system qt cli faults packaging wire)
