#pragma once
// Everything that crosses between the plugin and the game uses the game's
// calling convention, Microsoft x64, on every compiler and target.
#if defined(_MSC_VER) && !defined(__clang__)
#define LW_GAMECALL
#else
#define LW_GAMECALL __attribute__((ms_abi))
#endif
