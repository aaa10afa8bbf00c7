#pragma once
// Numbers as text, independent of the process locale (Qt resets the C locale
// from the environment, so printf/strtod cannot be trusted with a decimal point).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace trevum {

// One argument of cformat.
struct FmtArg {
  enum Kind { Int, Uint, Double, Text } kind;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  std::string_view s;

  FmtArg(bool v) : kind(Int), i(v ? 1 : 0) {}
  FmtArg(char v) : kind(Int), i(v) {}
  FmtArg(int v) : kind(Int), i(v) {}
  FmtArg(long v) : kind(Int), i(v) {}
  FmtArg(long long v) : kind(Int), i(v) {}
  FmtArg(unsigned v) : kind(Uint), u(v) {}
  FmtArg(unsigned long v) : kind(Uint), u(v) {}
  FmtArg(unsigned long long v) : kind(Uint), u(v) {}
  FmtArg(float v) : kind(Double), d(v) {}
  FmtArg(double v) : kind(Double), d(v) {}
  FmtArg(const char* v) : kind(Text), s(v ? v : "(null)") {}
  FmtArg(const std::string& v) : kind(Text), s(v) {}
  FmtArg(std::string_view v) : kind(Text), s(v) {}
};

// printf-compatible formatting of d i u x X o c s e E f F g G % with flags
// "-+ 0#", width, precision and '*'; length modifiers are accepted and ignored.
// Always uses '.' as the decimal point. A missing argument prints nothing.
std::string vcformat(std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
std::string cformat(std::string_view fmt, const A&... a) {
  const FmtArg list[] = {FmtArg(a)..., FmtArg(0)};
  return vcformat(fmt, std::span<const FmtArg>(list, sizeof...(A)));
}

// std::to_chars(first, last, v, std::chars_format::scientific, precision),
// character for character, and quicker for the numbers files are full of
// (finite, up to 12 decimals, not far below 1e-10 nor above 10^precision).
char* scientificChars(char* first, char* last, double v, int precision);

// strtod-like: skips leading white space, accepts a sign (a leading '+' too),
// decimal and hexadecimal forms, "inf", "infinity" and "nan". Returns 0 and
// consumes nothing when there is no number. `consumed` counts characters of s.
double parseDouble(std::string_view s, std::size_t* consumed = nullptr);

// atoi-like: white space, sign, decimal digits; saturates at the int range.
int parseInt(std::string_view s, std::size_t* consumed = nullptr);

// What reading a number a user typed found.
enum class TypedNumber : std::uint8_t {
  number,        // the whole text is one number (with a unit the field allows)
  noNumber,      // the text does not start with a number
  textAfter,     // a number with other text after it
  decimalComma,  // a comma where a decimal point would stand: not cut at it
};

// A typed number, strictly: blanks, an optional sign, decimal digits with an
// optional point and exponent, blanks, then optionally one of `units` (as
// written, case counts: "mOhm" is not "MOhm") and blanks. The file readers
// take the leading number instead (parseDouble); a field must not. `value`
// is set only for a number (HUGE_VAL beyond the double range, as strtod);
// `exponent` and `unit` tell whether a number had an exponent and a unit after it.
struct TypedRead {
  TypedNumber result = TypedNumber::noNumber;
  double value = 0;
  bool exponent = false;
  bool unit = false;
};
TypedRead readTypedNumber(std::string_view text, std::span<const std::string_view> units = {});

}  // namespace trevum
