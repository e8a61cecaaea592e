/*
 * Holds one layout for the whole process, empty until set and then replaced as a whole, and looks
 * up data addresses by name, throwing on an unknown one.
 */
#include "image/image_layout.h"

#include <stdexcept>
#include <utility>

namespace sim {
namespace {
ImageLayout& Layout() {
  static ImageLayout layout;
  return layout;
}
}  // namespace

const ImageLayout& CurrentImageLayout() { return Layout(); }

void SetCurrentImageLayout(ImageLayout layout) { Layout() = std::move(layout); }

std::uintptr_t GameDataAddress(std::string_view name) {
  auto found = Layout().data.find(name);
  if (found == Layout().data.end())
    throw std::runtime_error("the game's data has no \"" + std::string(name) + "\"");
  return found->second;
}

}  // namespace sim
