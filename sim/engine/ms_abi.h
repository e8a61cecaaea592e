#pragma once
// The game's calling convention, Microsoft x64, for every function that the
// plugin calls in the simulated game or that the simulator calls in the plugin.
#if defined(_MSC_VER) && !defined(__clang__)
#define SIM_GAMECALL
#else
#define SIM_GAMECALL __attribute__((ms_abi))
#endif
