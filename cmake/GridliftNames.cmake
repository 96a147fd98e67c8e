# Native file names of the files the application looks for beside itself.
# This is the one place that decides them; code reads them from GridliftNames.h.
if(WIN32)
    set(GRIDLIFT_PLUGIN_FILE_NAME "QuillPlugin.dll")
    set(GRIDLIFT_SHEETFIX_FILE_NAME "Sheetfix.exe")
else()
    set(GRIDLIFT_PLUGIN_FILE_NAME "libQuillPlugin.so")
    set(GRIDLIFT_SHEETFIX_FILE_NAME "Sheetfix")
endif()

# A memory-backed folder for short-lived private files; empty where there is none.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(GRIDLIFT_MEMORY_FOLDER "/dev/shm")
else()
    set(GRIDLIFT_MEMORY_FOLDER "")
endif()

set(GRIDLIFT_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/GridliftNames.h.in
               ${GRIDLIFT_GENERATED_INCLUDE_DIR}/GridliftNames.h @ONLY)
