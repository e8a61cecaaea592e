#include "itemcard/item_card.h"

#include "address/entry_points.h"
#include "game/truncate.h"
#include "itemcard/card_builder.h"
#include "itemcard/card_records.h"
#include "itemcard/decimals.h"
#include "itemcard/kind_rows.h"

namespace lw::itemcard {

namespace {

// Room for any float in fixed notation with up to 3 decimals.
constexpr std::size_t kWeightTextSize = 64;

// A world reference standing for a pile shows the whole pile.
std::uint32_t StackCount(void* extraDataList, std::uint32_t count) {
  void* countExtra = ep::ExtraDataList::GetExtraData(extraDataList, kExtraCount);
  if (countExtra == nullptr) return count;
  const auto stacked =
      static_cast<std::uint32_t>(std::int32_t{count_extra::Count::Read(countExtra)});
  return stacked > count ? stacked : count;
}

// The value row; answers the value total, which wraps as the game's does.
std::uint32_t AppendValueRow(CardBuilder& builder, std::int32_t unitValue) {
  const std::uint32_t total = static_cast<std::uint32_t>(unitValue) * builder.Count();
  builder.AppendLabelledRow("$val", builder.Format("%d", static_cast<std::int32_t>(total)));
  return total;
}

// Weight, brief item information, carry weight and value per weight.
// Weighed with the instance data given (null: the form's own weight).
void AppendWeightRows(CardBuilder& builder, std::uint32_t valueTotal, void* instanceData,
                      bool isAmmunition) {
  const float unitWeight = ep::TESForm::GetWeight(builder.Form(), instanceData);
  const float weightTotal = unitWeight * static_cast<float>(builder.Count());
  char weightText[kWeightTextSize];
  WriteNumberText(weightText, sizeof weightText, weightTotal,
                  WeightDecimals(weightTotal, isAmmunition));
  builder.AppendLabelledRow("$wt", builder.Format("%s", weightText));

  {
    widget::ScopedValue info;
    widget::CreateObject(builder.Root(), info.Get(), nullptr, nullptr, 0);
    widget::SetMemberString(info.Get(), builder.Root(), "itemWeight", weightText);
    widget::SetMemberUInt(info.Get(), "itemValue", valueTotal);
    widget::SetMember(builder.Card(), "briefItemInfo", info.Get());
  }

  // Before the player exists (a main-menu HUD) there is no carry weight to
  // show; the row is left out rather than the game asked about no one.
  if (void* player = ep::g_player.Get()) {
    const float carried = ep::PlayerCharacter::GetInventoryWeight(player);
    const float capacity = ep::PlayerCharacter::GetCarryWeight(player);
    builder.AppendLabelledRow(
        "$CARRYWEIGHT", builder.Format("%d(+%s)/%d", game::TruncateToInt32(carried), weightText,
                                       game::TruncateToInt32(capacity)));
  }

  WriteValuePerWeight(builder.ValueBuffer(), kValueBufferSize, valueTotal, weightTotal);
  builder.AppendLabelledRow("$VALUE/WEIGHT", builder.ValueBuffer());
}

void AppendSharedRows(CardBuilder& builder, std::int32_t unitValue, void* instanceData = nullptr,
                      bool isAmmunition = false) {
  const std::uint32_t valueTotal = AppendValueRow(builder, unitValue);
  AppendWeightRows(builder, valueTotal, instanceData, isAmmunition);
}

std::int32_t GameValue(CardBuilder& builder) {
  return ep::TESForm::GetValue(builder.Form(), builder.ExtraDataList());
}

// Weapons and armor: own rows, shared rows weighed with the computed
// instance data, then the builder's reference dropped before the description.
void BuildInstanceCard(CardBuilder& builder, void (*appendRows)(CardBuilder&, InstanceData&)) {
  InstanceData instance(builder.Form(), builder.ExtraDataList());
  appendRows(builder, instance);
  AppendSharedRows(builder, GameValue(builder), instance.Computed());
  instance.DropReference();
  SetModificationDescription(builder);
}

// Answers false for a kind the card does not show.
bool BuildKind(CardBuilder& builder, FormKind kind) {
  void* form = builder.Form();
  switch (kind) {
    case FormKind::kArmor:
      BuildInstanceCard(builder, &AppendArmorRows);
      return true;
    case FormKind::kWeapon:
      BuildInstanceCard(builder, &AppendWeaponRows);
      return true;
    case FormKind::kBook: {
      AppendSharedRows(builder, book::Value::Read(form));
      const std::uint8_t flags = book::Flags::Read(form);
      if (flags & book::kReadFlag) builder.SetFlag("isRead");
      if (flags & book::kSkillBookFlag) builder.SetFlag("isSkillBook");
      return true;
    }
    case FormKind::kMisc: {
      AppendComponentRows(builder);
      const std::uint32_t valueTotal = AppendValueRow(builder, misc::Value::Read(form));
      if (form::FormId::Read(form) == misc::kCapsFormId) AppendCapsRow(builder);
      AppendWeightRows(builder, valueTotal, nullptr, false);
      return true;
    }
    case FormKind::kAmmo:
      AppendChargeRow(builder);
      AppendSharedRows(builder, ammo::Value::Read(form), nullptr, true);
      return true;
    case FormKind::kKey:
      AppendSharedRows(builder, GameValue(builder));
      return true;
    case FormKind::kAid:
      AppendConsumableRows(builder);
      AppendSharedRows(builder, aid::Value::Read(form));
      return true;
    case FormKind::kNote:
      AppendSharedRows(builder, note::Value::Read(form));
      return true;
  }
  return false;
}

// Whatever set "description", it ends the rows.
void AppendDescriptionRow(CardBuilder& builder) {
  if (!builder.HasMember("description")) return;
  widget::ScopedValue description;
  widget::GetMember(builder.Card(), "description", description.Get());
  Row(builder).Value("key", description.Get()).Flag("isDescription").Append();
}

}  // namespace

void LW_GAMECALL BuildItemCard(widget::GFxMovieRoot* root, widget::GFxValue* rows,
                               widget::GFxValue* card, void* form, void* extraDataList,
                               std::uint32_t count) noexcept {
  if (!root || !rows || !card || !form || !extraDataList) return;
  count = StackCount(extraDataList, count);

  CardBuilder builder(root, *rows, *card, form, extraDataList, count);

  const std::uint8_t type = form::Type::Read(form);
  widget::SetMemberUInt(*card, "type", type);
  widget::SetMemberUInt(*card, "formID", form::FormId::Read(form));

  if (BuildKind(builder, static_cast<FormKind>(type))) {
    if (ep::ExtraDataList::GetExtraData(extraDataList, kExtraQuestItem) != nullptr) {
      builder.SetFlag("isQuestItem");
    }
  }
  AppendDescriptionRow(builder);
}

}  // namespace lw::itemcard
