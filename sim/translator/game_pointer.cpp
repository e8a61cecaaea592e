/*
 * Looks the name up in the current layout on each call, so a new layout can change the answer.
 */
#include "translator/game_pointer.h"

#include "image/image_layout.h"

namespace sim {

void** GamePointerVariable(std::string_view name, void** own) {
  const auto& data = CurrentImageLayout().data;
  auto it = data.find(name);
  return it == data.end() ? own : reinterpret_cast<void**>(it->second);
}

}  // namespace sim
