/*
 * Writes the card into the movie: CardBuilder formats texts and sets members on the card object,
 * while a Row creates its own object, fills it through chained setters and joins the row list only
 * on Append. Null texts become empty strings on the way.
 */
#include "itemcard/card_builder.h"

#include <cstdarg>
#include <cstdio>

namespace lw::itemcard {

const char* CardBuilder::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // At most 259 characters and the terminator fit. The answer points into the shared buffer and
  // holds only until the next write there.
  const int written = std::vsnprintf(valueBuffer_, kValueBufferSize, format, args);
  va_end(args);
  if (written < 0) valueBuffer_[0] = '\0';
  return valueBuffer_;
}

void CardBuilder::AppendLabelledRow(const char* key, const char* value) {
  // The temporary Row lives to the end of this statement, so its object is still held during the
  // push.
  Row(*this).String("key", key).String("value", value).Append();
}

void CardBuilder::SetString(const char* name, const char* text) {
  widget::SetMemberString(card_, root_, name, TextOrEmpty(text));
}

void CardBuilder::SetFlag(const char* name) { widget::SetMemberBool(card_, name, true); }

bool CardBuilder::HasMember(const char* name) { return widget::HasMember(card_, name); }

Row::Row(CardBuilder& builder) : builder_(builder) {
  widget::CreateObject(builder.Root(), object_.Get(), nullptr, nullptr, 0);
}

Row& Row::String(const char* name, const char* text) {
  widget::SetMemberString(object_.Get(), builder_.Root(), name, TextOrEmpty(text));
  return *this;
}

Row& Row::UInt(const char* name, std::uint32_t value) {
  widget::SetMemberUInt(object_.Get(), name, value);
  return *this;
}

Row& Row::Flag(const char* name) { return Bool(name, true); }

Row& Row::Bool(const char* name, bool value) {
  widget::SetMemberBool(object_.Get(), name, value);
  return *this;
}

Row& Row::Value(const char* name, const widget::GFxValue& value) {
  widget::SetMember(object_.Get(), name, value);
  return *this;
}

void Row::Append() { widget::PushBack(builder_.Rows(), object_.Get()); }

}  // namespace lw::itemcard
