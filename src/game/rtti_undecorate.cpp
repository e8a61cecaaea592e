// Undecorating MSVC type names as type_info::name() shows them. Only the
// forms a class's type descriptor can hold are read; the rest answers false.
// Works in fixed buffers: it runs inside the game's calls, where nothing may
// throw and an allocation failure must not end the process.
#include <cstdint>
#include <cstring>

#include "game/rtti.h"

namespace lw::game {
namespace {

// Text is only ever added, intermediate pieces included, so this bounds the total built and not
// just the result. A full arena makes the name fail.
constexpr std::size_t kArenaSize = 8192;
// A back-reference is one decimal digit, so no more than ten names can be addressed.
constexpr std::size_t kBackrefs = 10;
// Bounds the recursion, and with it the stack used: each nested template or pointer adds one
// level, and level 13 is refused.
constexpr int kMaxDepth = 12;

// A piece of text in the arena.
struct Slice {
  // An offset into the arena. Text there is never moved or removed, so a slice stays valid for the
  // whole run.
  std::size_t begin = 0;
  std::size_t length = 0;
};

// Name parts already seen, which later parts may name by their digit.
struct Backrefs {
  Slice names[kBackrefs];
  std::size_t nameCount = 0;
};

// A recursive descent parser for one name; Run is called once, since nothing resets the position
// or the arena. A piece must be finished before the piece that contains it calls Begin, because a
// slice covers everything appended between its Begin and End. A false from any rule abandons the
// whole name, so no rule restores the position.
class Undecorator {
 public:
  explicit Undecorator(std::string_view in) : in_(in) {}

  // For ".?AVSetKeybind@ScaleformMCM@@" the arena receives "SetKeybind" at 0, "ScaleformMCM" at
  // 10, the joined name at 22 and "class ScaleformMCM::SetKeybind" at 46. Only that last slice, 30
  // characters, is copied out, which needs a capacity of 31.
  bool Run(char* out, std::size_t capacity) {
    if (!Take(".?A")) return false;
    const char* keyword = nullptr;
    if (Take('V'))
      keyword = "class ";
    else if (Take('U'))
      keyword = "struct ";
    else if (Take('T'))
      keyword = "union ";
    else
      return false;
    Slice name;
    // Input left over after the final '@' makes the name fail instead of being ignored.
    if (!QualifiedName(&name, 0) || pos_ != in_.size()) return false;
    Slice whole;
    if (!Begin(&whole) || !Append(keyword) || !Append(name) || !End(&whole)) return false;
    if (whole.length + 1 > capacity) return false;
    std::memcpy(out, arena_ + whole.begin, whole.length);
    out[whole.length] = '\0';
    return true;
  }

 private:
  // Input.
  bool AtEnd() const { return pos_ >= in_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0';
  }
  bool Take(char c) {
    // Peek gives a zero character past the end, so the AtEnd test keeps that from counting as a
    // match.
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  bool Take(const char* text) {
    std::size_t n = std::strlen(text);
    // The position never passes the end of the input, so the subtraction cannot wrap.
    if (in_.size() - pos_ < n || in_.compare(pos_, n, text) != 0) return false;
    pos_ += n;
    return true;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Output: pieces are built at the arena's end, one at a time.
  bool Begin(Slice* s) {
    s->begin = used_;
    s->length = 0;
    return true;
  }
  bool End(Slice* s) {
    s->length = used_ - s->begin;
    return true;
  }
  bool Append(const char* text, std::size_t n) {
    // Comparing with the room left, rather than adding n to used_, cannot overflow.
    if (kArenaSize - used_ < n) return false;
    std::memmove(arena_ + used_, text, n);
    used_ += n;
    return true;
  }
  bool Append(const char* text) { return Append(text, std::strlen(text)); }
  bool Append(Slice s) { return Append(arena_ + s.begin, s.length); }
  bool LastIs(char c) const { return used_ > 0 && arena_[used_ - 1] == c; }

  void RememberName(Slice s) {
    // Names after the tenth are dropped without an error; they are still printed but have no
    // digit.
    if (refs_.nameCount < kBackrefs) refs_.names[refs_.nameCount++] = s;
  }

  // Name parts innermost first, each ending in '@', then a final '@';
  // written outermost first, joined with "::".
  bool QualifiedName(Slice* out, int depth) {
    constexpr std::size_t kMaxParts = 16;
    Slice parts[kMaxParts];
    std::size_t count = 0;
    // A plain part takes its own '@', so an '@' found here is the one that closes the list.
    while (!Take('@')) {
      if (AtEnd() || count == kMaxParts) return false;
      if (!NamePart(&parts[count++], depth)) return false;
    }
    if (count == 0) return false;
    Begin(out);
    for (std::size_t i = count; i > 0; --i) {
      if (i != count && !Append("::")) return false;
      if (!Append(parts[i - 1])) return false;
    }
    return End(out);
  }

  bool NamePart(Slice* out, int depth) {
    char c = Peek();
    // A digit reuses an earlier slice and is not remembered again, which would shift the numbers
    // of later names.
    if (IsDigit(c)) {
      ++pos_;
      std::size_t index = static_cast<std::size_t>(c - '0');
      if (index >= refs_.nameCount) return false;
      *out = refs_.names[index];
      return true;
    }
    // TemplateName remembers its own result, so doing it here as well would number it twice.
    if (Take("?$")) return TemplateName(out, depth + 1);
    if (Take("?A")) {
      // An anonymous namespace: "?A0x1234abcd@".
      while (!Take('@')) {
        if (AtEnd()) return false;
        ++pos_;
      }
      Begin(out);
      if (!Append("`anonymous namespace'") || !End(out)) return false;
      RememberName(*out);
      return true;
    }
    if (!SimpleName(out)) return false;
    RememberName(*out);
    return true;
  }

  // Characters up to the next '@', which is taken.
  bool SimpleName(Slice* out) {
    std::size_t start = pos_;
    while (!AtEnd() && Peek() != '@') {
      unsigned char c = static_cast<unsigned char>(Peek());
      // Only printable ASCII without spaces passes. A '?' starts a special form that is not a
      // plain name.
      if (c < 0x21 || c > 0x7E || c == '?') return false;
      ++pos_;
    }
    if (pos_ == start || !Take('@')) return false;
    Begin(out);
    // The '@' is already taken, so the length leaves it out.
    if (!Append(in_.data() + start, pos_ - 1 - start)) return false;
    return End(out);
  }

  // "Name@" then its arguments up to '@'. The names inside count
  // back-references of their own.
  bool TemplateName(Slice* out, int depth) {
    if (depth > kMaxDepth) return false;
    // Digits inside the template count from its own name as 0. The outer table is put back after
    // the arguments, and only the finished "Name<...>" joins it.
    Backrefs outer = refs_;
    refs_ = Backrefs{};
    Slice name;
    bool ok = SimpleName(&name);
    if (ok) RememberName(name);
    constexpr std::size_t kMaxArgs = 16;
    Slice args[kMaxArgs];
    std::size_t count = 0;
    while (ok && !Take('@')) {
      ok = !AtEnd() && count < kMaxArgs && TemplateArgument(&args[count++], depth);
    }
    refs_ = outer;
    if (!ok) return false;
    Begin(out);
    if (!Append(name) || !Append("<")) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 && !Append(",")) return false;
      if (!Append(args[i])) return false;
    }
    // MSVC keeps two closing brackets apart.
    if (LastIs('>') && !Append(" ")) return false;
    // With the space rule, ".?AV?$A@V?$B@H@@@@" becomes "class A<class B<int> >".
    if (!Append(">") || !End(out)) return false;
    RememberName(*out);
    return true;
  }

  bool TemplateArgument(Slice* out, int depth) {
    if (Take("$0")) return Integer(out);
    return Type(out, depth);
  }

  // "$0" constants: digits 0-9 stand for 1-10, otherwise hexadecimal digits
  // A-P ending in '@'; a leading '?' makes it negative.
  bool Integer(Slice* out) {
    // "$02" gives 3, "$0?0" gives -1 and "$0BA@" gives 16 (B is 1, A is 0, so hexadecimal 10).
    bool negative = Take('?');
    std::uint64_t value = 0;
    if (IsDigit(Peek())) {
      value = static_cast<std::uint64_t>(Peek() - '0') + 1;
      ++pos_;
    } else {
      int digits = 0;
      while (!Take('@')) {
        char c = Peek();
        // Sixteen digits fill the 64-bit value; a seventeenth would shift the top ones out. The
        // end of the input fails here too, as a zero character is no digit.
        if (c < 'A' || c > 'P' || ++digits > 16) return false;
        value = (value << 4) | static_cast<std::uint64_t>(c - 'A');
        ++pos_;
      }
      if (digits == 0) return false;
    }
    char text[24];
    std::size_t n = 0;
    // Digits come out lowest first and are appended in reverse below. Running at least once makes
    // zero print as "0", and the longest 64-bit value has 20 digits, which fits.
    do {
      text[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Begin(out);
    if (negative && !Append("-")) return false;
    for (std::size_t i = n; i > 0; --i)
      if (!Append(&text[i - 1], 1)) return false;
    return End(out);
  }

  static const char* Fundamental(char c) {
    switch (c) {
      case 'C':
        return "signed char";
      case 'D':
        return "char";
      case 'E':
        return "unsigned char";
      case 'F':
        return "short";
      case 'G':
        return "unsigned short";
      case 'H':
        return "int";
      case 'I':
        return "unsigned int";
      case 'J':
        return "long";
      case 'K':
        return "unsigned long";
      case 'M':
        return "float";
      case 'N':
        return "double";
      case 'O':
        return "long double";
      case 'X':
        return "void";
      default:
        return nullptr;
    }
  }

  static const char* ExtendedFundamental(char c) {
    switch (c) {
      case 'J':
        return "__int64";
      case 'K':
        return "unsigned __int64";
      case 'N':
        return "bool";
      case 'Q':
        return "char8_t";
      case 'S':
        return "char16_t";
      case 'U':
        return "char32_t";
      case 'W':
        return "wchar_t";
      default:
        return nullptr;
    }
  }

  bool Type(Slice* out, int depth) {
    if (depth > kMaxDepth) return false;
    char c = Peek();
    if (const char* name = Fundamental(c)) {
      ++pos_;
      Begin(out);
      return Append(name) && End(out);
    }
    bool ok = false;
    if (c == '_') {
      // A null answer also covers a '_' at the end of the input, so moving on by two stays inside
      // it.
      const char* name = ExtendedFundamental(Peek(1));
      if (!name) return false;
      pos_ += 2;
      Begin(out);
      ok = Append(name) && End(out);
    } else if (c == 'V' || c == 'U' || c == 'T' || c == 'W') {
      const char* keyword = c == 'V'   ? "class "
                            : c == 'U' ? "struct "
                            : c == 'T' ? "union "
                                       : "enum ";
      ++pos_;
      // "W4" is the only enum form read; another digit after 'W' fails the name.
      if (c == 'W' && !Take('4')) return false;
      Slice name;
      if (!QualifiedName(&name, depth)) return false;
      Begin(out);
      ok = Append(keyword) && Append(name) && End(out);
    } else if (c == 'P' || c == 'Q') {
      // Pointers of x64 code: "PEA" + pointee, 'B' for a const pointee; 'Q'
      // makes the pointer itself const.
      ++pos_;
      if (!Take('E')) return false;
      // 'A' is a plain pointee, 'B' const, 'C' volatile and 'D' both. Qualifiers are written after
      // the type: "PEBD" gives "char const * __ptr64" and "QEAH" gives "int * __ptr64 const".
      char cv = Peek();
      if (cv < 'A' || cv > 'D') return false;
      ++pos_;
      Slice pointee;
      if (!Type(&pointee, depth + 1)) return false;
      Begin(out);
      ok = Append(pointee) && (cv != 'B' || Append(" const")) &&
           (cv != 'C' || Append(" volatile")) && (cv != 'D' || Append(" const volatile")) &&
           Append(" * __ptr64") && (c != 'Q' || Append(" const")) && End(out);
    } else {
      return false;
    }
    return ok;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  // Left uninitialised on purpose of use: only bytes below used_ are read. It makes the object
  // over 8 KB, all of it on the caller's stack.
  char arena_[kArenaSize];
  std::size_t used_ = 0;
  Backrefs refs_;
};

}  // namespace

bool UndecorateTypeName(std::string_view decorated, char* out, std::size_t capacity) noexcept {
  if (!out || capacity == 0) return false;
  // Cleared before any check on the name. Run writes to out only once the whole name is built and
  // fits, so a failure never leaves part of a name.
  out[0] = '\0';
  if (decorated.size() > kMaxDecoratedName) return false;
  Undecorator undecorator(decorated);
  if (undecorator.Run(out, capacity)) return true;
  out[0] = '\0';
  return false;
}

}  // namespace lw::game
