// The hotkey's code space: keyboard codes as they are, mouse buttons from 256,
// gamepad masks through the XInput table, anything else on a gamepad 282.
#include <gtest/gtest.h>

#include <cstdint>

#include "events/input_code.h"

namespace lw::events {
namespace {

struct InputCase {
  std::uint32_t device;
  std::uint32_t keyCode;
  std::uint32_t code;
};

TEST(InputCode, DevicesAndGamepadTable) {
  const InputCase cases[] = {
      {0, 57, 57},          {0, 0, 0},          {4, 0x1000, 0x1000}, {3, 300, 300},
      {1, 0, 256},          {1, 1, 257},        {1, 9, 265},         {2, 0x0001, 266},
      {2, 0x0002, 267},     {2, 0x0004, 268},   {2, 0x0008, 269},    {2, 0x0010, 270},
      {2, 0x0020, 271},     {2, 0x0040, 272},   {2, 0x0080, 273},    {2, 0x0100, 274},
      {2, 0x0200, 275},     {2, 0x1000, 276},   {2, 0x2000, 277},    {2, 0x4000, 278},
      {2, 0x8000, 279},     {2, 9, 280},        {2, 10, 281},        {2, 0x1001, 282},
      {2, 0, 282},          {2, 0x0400, 282},   {2, 0x0800, 282},    {2, 11, 282},
      {2, 0xFFFFFFFF, 282}, {1, 0xFFFFFF00, 0},
  };
  for (const InputCase& c : cases)
    EXPECT_EQ(MapInputCode(c.device, c.keyCode), c.code)
        << "device " << c.device << ", key code " << c.keyCode;
}

TEST(InputCode, CombinedMaskMatchesNoHotkey) {
  // 0x1001 is A with D-pad up held together: no single hotkey from 0 to 281.
  const std::uint32_t code = MapInputCode(kDeviceGamepad, 0x1001);
  for (std::uint32_t hotkey = 0; hotkey <= 281; ++hotkey) EXPECT_NE(code, hotkey);
}

}  // namespace
}  // namespace lw::events
