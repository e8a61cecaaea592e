#pragma once
// The game's setting collections (g_iniSettings, g_iniPrefSettings): a
// singly linked list of settings, each with its value and its name.
#include <cstdint>

#include "game/field.h"

namespace lw::translation {

struct SettingNode {
  void* setting;  // may be null
  SettingNode* next;
};

namespace collection {
using FirstNode = game::Field<SettingNode*, 0x120>;
}  // namespace collection

namespace setting {
using Value = game::Field<const void*, 0x08>;  // a text setting: its text
using Name = game::Field<const char*, 0x10>;   // may be null
}  // namespace setting

inline constexpr std::uint32_t kSettingText = 3;

// The setting of that name in the collection, or null (also for a null
// collection). Names compare as game strings.
void* FindIniSetting(void* collection, const char* name) noexcept;

// The setting's type from the first letter of its name: 3 text ("S" or "s"),
// 1 integer ("i"), 2 float ("f"), 4 bool ("b"), 5 ("r"), 6 ("a"), else 0.
std::uint32_t SettingType(const void* setting) noexcept;

}  // namespace lw::translation
