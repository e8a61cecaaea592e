#pragma once
/* The plugin's version, defined once: the plugin information record, the
   DLL's version resource and CMake's project version are all read from here.
   Plain #defines only, so that windres and MSVC's rc include it too; rc cannot
   build the text from the numbers, so identity.h checks that they agree. */

#define LW_VERSION_MAJOR 1
#define LW_VERSION_MINOR 1
#define LW_VERSION_PATCH 0
#define LW_VERSION_BUILD 0
#define LW_VERSION_TEXT "1.1.0.0"
