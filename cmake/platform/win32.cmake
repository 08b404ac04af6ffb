# Windows: SetupAPI and hid.dll for the devices (linked by hid/win32),
# WM_DEVICECHANGE on the window for device changes, SetThreadExecutionState
# against sleep, and a native Win32 window instead of Qt.
set(CORVANE_BUILD_GUI OFF CACHE BOOL "Build the Qt dialog" FORCE)
set(CORVANE_WINDOW_DIR app/win32)
# The installer and zip (CPack: NSIS and ZIP).
set(CORVANE_PLATFORM_TOOL_DIRS packaging/windows)
# The Windows pieces' own tests, and the window and installer under wine.
set(CORVANE_PLATFORM_TEST_DIRS win32 win32ui)
