#pragma once
// What the kind units share while one card is built: the card's inputs, the
// value buffer, and the row and member operations.
#include <cstddef>
#include <cstdint>

#include "log/log.h"
#include "widget/gfx_value.h"
#include "widget/movie_root.h"

namespace lw::itemcard {

inline constexpr std::size_t kValueBufferSize = 260;

// One card being built. Lives on BuildItemCard's stack.
class CardBuilder {
 public:
  CardBuilder(widget::GFxMovieRoot* root, widget::GFxValue& rows, widget::GFxValue& card,
              void* form, void* extraDataList, std::uint32_t count)
      : root_(root),
        rows_(rows),
        card_(card),
        form_(form),
        extraDataList_(extraDataList),
        count_(count) {
    valueBuffer_[0] = '\0';
  }
  CardBuilder(const CardBuilder&) = delete;
  CardBuilder& operator=(const CardBuilder&) = delete;

  widget::GFxMovieRoot* Root() const { return root_; }
  widget::GFxValue& Rows() const { return rows_; }
  widget::GFxValue& Card() const { return card_; }
  void* Form() const { return form_; }
  void* ExtraDataList() const { return extraDataList_; }
  std::uint32_t Count() const { return count_; }

  // Formats into the value buffer (cut at its size) and answers it.
  const char* Format(const char* format, ...) LW_PRINTF_LIKE(2, 3);
  char* ValueBuffer() { return valueBuffer_; }

  // {"key": key, "value": value}.
  void AppendLabelledRow(const char* key, const char* value);
  // Card members.
  void SetString(const char* name, const char* text);
  void SetFlag(const char* name);  // true; flags are never written false
  bool HasMember(const char* name);

 private:
  widget::GFxMovieRoot* root_;
  widget::GFxValue& rows_;
  widget::GFxValue& card_;
  void* form_;
  void* extraDataList_;
  std::uint32_t count_;
  char valueBuffer_[kValueBufferSize];
};

// One row object, appended with Append and released when it leaves scope.
class Row {
 public:
  explicit Row(CardBuilder& builder);
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  Row& String(const char* name, const char* text);
  Row& UInt(const char* name, std::uint32_t value);
  Row& Flag(const char* name);  // true
  Row& Bool(const char* name, bool value);
  Row& Value(const char* name, const widget::GFxValue& value);
  void Append();

 private:
  CardBuilder& builder_;
  widget::ScopedValue object_;
};

// Texts from the game may be null; the movie is always given a text.
inline const char* TextOrEmpty(const char* text) { return text ? text : ""; }
inline bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace lw::itemcard
