# Included by tests/CMakeLists.txt before the test folders: mkdtemp and
# flock, which the shared fixtures use, for every test source on Windows.
add_library(corvane_posix_shims STATIC ${CMAKE_CURRENT_LIST_DIR}/PosixShims.cpp)
target_link_libraries(corvane_posix_shims PRIVATE corvane_includes corvane_warnings)
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/PosixShims.h)
link_libraries(corvane_posix_shims)
