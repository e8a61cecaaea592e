/*
 * Builds the rows peculiar to miscellaneous items and ammunition: crafting components, the caps
 * count and the remaining charge. The functions take the form from the builder, ask the game for
 * the numbers and append finished rows to the card. Where the needed list, player or keyword is
 * absent they return early and append nothing.
 */
#include <cstddef>

#include "address/entry_points.h"
#include "game/truncate.h"
#include "game/vcall.h"
#include "itemcard/card_records.h"
#include "itemcard/kind_rows.h"

namespace lw::itemcard {

namespace {
using ComponentList = GameArray<unsigned char>;
}

void AppendComponentRows(CardBuilder& builder) {
  void* list = misc::Components::Read(builder.Form());
  if (list == nullptr) return;
  const std::uint32_t count = ComponentList::Count::Read(list);
  unsigned char* entries = ComponentList::Entries::Read(list);
  if (entries == nullptr) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The list is walked as raw bytes, so the stride is the entry size; widening the index first
    // keeps the product from being computed in 32 bits.
    const unsigned char* entry = entries + std::size_t{i} * misc::kComponentEntrySize;
    void* component = misc::ComponentForm::Read(entry);
    // Skipped before the Row is made, so a null component leaves no row behind.
    if (component == nullptr) continue;
    // Per item: a stack still lists what one item breaks down into.
    const std::uint32_t quantity = misc::ComponentQuantity::Read(entry);
    Row row(builder);
    const char* name =
        game::VCall<const char*>(misc::FullName::Ptr(component), misc::kFullNameSlot);
    row.String("key", name).String("value", builder.Format("x%u", quantity)).Flag("isComponent");
    row.Bool("isTagged", ep::FavoritesManager::IsTagged(ep::g_favoritesManager.Get(), component));
    row.Append();
  }
}

void AppendCapsRow(CardBuilder& builder) {
  void* player = ep::g_player.Get();
  if (player == nullptr) return;  // no one's caps to count
  const std::int32_t caps = ep::Actor::GetItemCount(player, builder.Form());
  builder.AppendLabelledRow("$CAPS", builder.Format("%d", caps));
}

void AppendChargeRow(CardBuilder& builder) {
  if (!HasKeyword(ammo::Keywords::Ptr(builder.Form()), ep::GetChargeKW())) return;
  float charge = ep::ExtraDataList::GetCharge(builder.ExtraDataList());
  // With a capacity of 500, a charge of 0.25 shows as 125/500, and a charge of 0 becomes 1 and
  // shows as 500/500.
  if (charge <= 0.0f) charge = 1.0f;  // an unset charge is a full one
  const float capacity = ep::fNewBatteryCapacity.Read();
  builder.AppendLabelledRow("$charge",
                            builder.Format("%d/%d", game::TruncateToInt32(charge * capacity),
                                           game::TruncateToInt32(capacity)));
}

}  // namespace lw::itemcard
