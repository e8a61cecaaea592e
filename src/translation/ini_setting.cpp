/*
 * Looks up a game setting by walking the collection's linked list, and tells a setting's type from
 * its name alone, never from its value.
 */
#include "translation/ini_setting.h"

#include "widget/game_string.h"

namespace lw::translation {

void* FindIniSetting(void* collection, const char* name) noexcept {
  if (!collection) return nullptr;
  for (SettingNode* node = collection::FirstNode::Read(collection); node; node = node->next) {
    if (!node->setting) continue;
    widget::ScopedGameString wanted(name);
    widget::ScopedGameString own(setting::Name::Read(node->setting));
    // Compares entry pointers, not characters, so a match relies on equal game strings sharing one
    // entry. The first match in list order wins.
    if (wanted.Get().entry == own.Get().entry) return node->setting;
  }
  return nullptr;
}

std::uint32_t SettingType(const void* setting) noexcept {
  const char* name = setting::Name::Read(setting);
  if (!name) return 0;
  switch (name[0]) {
    case 'S':
    case 's':
      return kSettingText;
    case 'i':
      return 1;
    case 'f':
      return 2;
    case 'b':
      return 4;
    case 'r':
      return 5;
    case 'a':
      return 6;
    default:
      return 0;
  }
}

}  // namespace lw::translation
