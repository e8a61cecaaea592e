#pragma once
// Where the image as last built holds each planted signature and what each
// leads to: the simulator's answer to every resolution the plugin makes, and
// the addresses of the game's data for the fakes and scenarios.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct RowPlacement {
  std::uintptr_t copy = 0;     // the planted copy of the pattern; 0 when left out
  std::uintptr_t leadsTo = 0;  // what resolving the row must give
};

struct FunctionStart {
  std::uintptr_t at = 0;
  const void* implementation = nullptr;
};

struct ImageLayout {
  std::vector<RowPlacement> rows;  // by SignatureRowAt index
  // Pointer variables and objects by the row's name, the float, and each
  // class's virtual table by the class's name.
  std::map<std::string, std::uintptr_t, std::less<>> data;
  std::vector<FunctionStart> functionStarts;  // become jumps once the load is over
  std::uintptr_t rolloverUpdate = 0;
};

// Empty until the first game start.
const ImageLayout& CurrentImageLayout();
void SetCurrentImageLayout(ImageLayout layout);

// The address of a named item of the game's data ("g_player", "g_mainHeap",
// "fNewBatteryCapacity", "GFxMovieRoot" for its virtual table); throws when
// the image has no such item.
std::uintptr_t GameDataAddress(std::string_view name);
template <class T>
T* GameData(std::string_view name) {
  return reinterpret_cast<T*>(GameDataAddress(name));
}

}  // namespace sim
