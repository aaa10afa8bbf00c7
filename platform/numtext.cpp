#include "platform/numtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace trevum {
namespace {

struct Conversion {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  int bits = 32;  // width of an integer argument by its length modifier: 8, 16, 32 or 64
  int prec = -1;
  char conv = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Digits of a finite |v| in %e form with `prec` decimals: mantissa text and exponent.
void expDigits(double v, int prec, std::string& mant, int& exp10) {
  char buf[512];
  std::string t(buf, scientificChars(buf, buf + sizeof buf, v, prec));
  auto e = t.find('e');
  mant = t.substr(0, e);
  exp10 = std::atoi(t.c_str() + e + 1);
}

std::string fixedText(double v, int prec) {
  // 1e308 with 100 decimals fits easily below 512 + 400.
  std::string out(1024, '\0');
  auto r = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, prec);
  out.resize(r.ptr - out.data());
  return out;
}

std::string expText(double v, int prec, bool upper) {
  std::string mant;
  int e;
  expDigits(v, prec, mant, e);
  char eb[16];
  std::snprintf(eb, sizeof eb, "%c%c%02d", upper ? 'E' : 'e', e < 0 ? '-' : '+', e < 0 ? -e : e);
  return mant + eb;
}

void stripZeros(std::string& t) {
  // Remove trailing zeros of the fraction (and a bare point), before any exponent.
  auto e = t.find_first_of("eE");
  std::string tail = e == std::string::npos ? "" : t.substr(e);
  std::string head = e == std::string::npos ? t : t.substr(0, e);
  if (head.find('.') != std::string::npos) {
    while (!head.empty() && head.back() == '0') head.pop_back();
    if (!head.empty() && head.back() == '.') head.pop_back();
  }
  t = head + tail;
}

std::string formatDouble(double v, const Conversion& sp) {
  std::string sign;
  if (std::signbit(v)) sign = "-";
  else if (sp.plus) sign = "+";
  else if (sp.space) sign = " ";
  double a = std::fabs(v);
  bool upper = sp.conv == 'E' || sp.conv == 'F' || sp.conv == 'G';
  std::string body;
  if (std::isnan(v)) {
    body = upper ? "NAN" : "nan";
  } else if (std::isinf(v)) {
    body = upper ? "INF" : "inf";
  } else {
    int prec = sp.prec < 0 ? 6 : sp.prec;
    switch (sp.conv) {
      case 'f': case 'F':
        body = fixedText(a, prec);
        if (sp.alt && prec == 0) body += '.';
        break;
      case 'e': case 'E':
        body = expText(a, prec, upper);
        if (sp.alt && prec == 0) body.insert(1, 1, '.');
        break;
      default: {  // g G
        int p = prec == 0 ? 1 : prec;
        std::string mant;
        int x;
        expDigits(a, p - 1, mant, x);
        if (p > x && x >= -4) body = fixedText(a, p - 1 - x);
        else body = expText(a, p - 1, upper);
        if (!sp.alt) stripZeros(body);
        else if (body.find('.') == std::string::npos) body.insert(std::min(body.find_first_of("eE"), body.size()), ".");
        break;
      }
    }
  }
  bool finite = std::isfinite(v);
  int pad = sp.width - int(sign.size() + body.size());
  if (pad <= 0) return sign + body;
  if (sp.left) return sign + body + std::string(pad, ' ');
  if (sp.zero && finite) return sign + std::string(pad, '0') + body;
  return std::string(pad, ' ') + sign + body;
}

std::string formatInteger(const FmtArg& a, const Conversion& sp) {
  bool neg = false;
  unsigned long long mag;
  bool isSigned = sp.conv == 'd' || sp.conv == 'i';
  if (a.kind == FmtArg::Int) {
    if (isSigned && a.i < 0) { neg = true; mag = 0ULL - (unsigned long long)a.i; }
    else mag = (unsigned long long)a.i;
    // %u/%x of a negative number: its two's complement in the width the modifier names.
    if (!isSigned && a.i < 0 && sp.bits < 64) mag &= (1ULL << sp.bits) - 1;
  } else if (a.kind == FmtArg::Uint) {
    mag = a.u;
  } else if (a.kind == FmtArg::Double) {
    long long t = std::isfinite(a.d) && std::fabs(a.d) < 9e18 ? (long long)a.d : 0;
    neg = isSigned && t < 0;
    mag = neg ? 0ULL - (unsigned long long)t : (unsigned long long)t;
  } else {
    mag = 0;
  }
  int base = 10;
  if (sp.conv == 'x' || sp.conv == 'X') base = 16;
  if (sp.conv == 'o') base = 8;
  char buf[80];
  auto r = std::to_chars(buf, buf + sizeof buf, mag, base);
  std::string digits(buf, r.ptr);
  if (sp.conv == 'X') std::transform(digits.begin(), digits.end(), digits.begin(), ::toupper);
  if (sp.prec >= 0) {
    if (sp.prec == 0 && mag == 0) digits.clear();
    if ((int)digits.size() < sp.prec) digits.insert(0, sp.prec - digits.size(), '0');
  }
  // A view: GCC 12 sees a short std::string assigned in branches as
  // maybe uninitialised.
  std::string_view prefix;
  if (isSigned) {
    if (neg) prefix = "-";
    else if (sp.plus) prefix = "+";
    else if (sp.space) prefix = " ";
  }
  if (sp.alt && mag != 0) {
    if (sp.conv == 'x') prefix = "0x";
    if (sp.conv == 'X') prefix = "0X";
    if (sp.conv == 'o' && digits[0] != '0') prefix = "0";
  }
  digits.insert(0, prefix);
  int pad = sp.width - int(digits.size());
  if (pad <= 0) return digits;
  if (sp.left) return digits + std::string(pad, ' ');
  if (sp.zero && sp.prec < 0) return digits.insert(prefix.size(), std::string(pad, '0'));
  return std::string(pad, ' ') + digits;
}

std::string padText(std::string_view s, const Conversion& sp) {
  if (sp.prec >= 0 && (std::size_t)sp.prec < s.size()) s = s.substr(0, sp.prec);
  int pad = sp.width - int(s.size());
  if (pad <= 0) return std::string(s);
  return sp.left ? std::string(s) + std::string(pad, ' ') : std::string(pad, ' ') + std::string(s);
}

double asDouble(const FmtArg& a) {
  switch (a.kind) {
    case FmtArg::Int: return double(a.i);
    case FmtArg::Uint: return double(a.u);
    case FmtArg::Double: return a.d;
    default: return 0;
  }
}

long long asInt(const FmtArg& a) {
  switch (a.kind) {
    case FmtArg::Int: return a.i;
    case FmtArg::Uint: return (long long)a.u;
    case FmtArg::Double: return std::isfinite(a.d) && std::fabs(a.d) < 9e18 ? (long long)a.d : 0;
    default: return 0;
  }
}

// The text of a number that from_chars found out of range: true when it is
// too large, false when too small. Its value lies between 10^(order-1) and
// 10^order (2^ for hex), far from 0 either way, so the sign of order decides.
bool outOfRangeIsOverflow(std::string_view t, bool hex) {
  long long intDigits = 0, zerosAfterPoint = 0;
  bool point = false, nonzero = false;
  std::size_t k = 0;
  for (; k < t.size(); ++k) {
    char c = t[k];
    if (c == '.') { point = true; continue; }
    bool digit = hex ? std::isxdigit(static_cast<unsigned char>(c)) : (c >= '0' && c <= '9');
    if (!digit) break;
    if (!nonzero && c == '0') {
      if (point) zerosAfterPoint = std::min(zerosAfterPoint + 1, 1000000000LL);
      continue;
    }
    nonzero = true;
    if (!point) intDigits = std::min(intDigits + 1, 1000000000LL);
  }
  long long order = intDigits > 0 ? intDigits : -zerosAfterPoint;
  if (hex) order *= 4;
  long long ex = 0;
  bool exNeg = false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E' || t[k] == 'p' || t[k] == 'P')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) exNeg = t[k++] == '-';
    for (; k < t.size() && t[k] >= '0' && t[k] <= '9'; ++k) ex = std::min(ex * 10 + (t[k] - '0'), 1000000000LL);
  }
  return order + (exNeg ? -ex : ex) > 0;
}

// 10^k, k = 0 … 22: exact in a double.
constexpr int EXACT_POWERS = 23;
constexpr auto exactPowers() {
  std::array<double, EXACT_POWERS> p{};
  double x = 1;
  for (double& v : p) {
    v = x;
    x *= 10;
  }
  return p;
}
constexpr std::array<double, EXACT_POWERS> POW10 = exactPowers();

// a·b as hi + lo exactly (Dekker's product; no fused multiply-add needed).
void exactProduct(double a, double b, double& hi, double& lo) {
  constexpr double SPLIT = 134217729.0;  // 2^27 + 1
  auto split = [](double x, double& h, double& l) {
    const double c = SPLIT * x;
    h = c - (c - x);
    l = x - h;
  };
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

}  // namespace

std::string vcformat(std::string_view fmt, std::span<const FmtArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  auto take = [&]() -> const FmtArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (std::size_t i = 0; i < fmt.size();) {
    char c = fmt[i];
    if (c != '%') { out += c; ++i; continue; }
    std::size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') { out += '%'; ++i; continue; }
    Conversion sp;
    for (; i < fmt.size(); ++i) {
      char f = fmt[i];
      if (f == '-') sp.left = true;
      else if (f == '+') sp.plus = true;
      else if (f == ' ') sp.space = true;
      else if (f == '0') sp.zero = true;
      else if (f == '#') sp.alt = true;
      else break;
    }
    if (i < fmt.size() && fmt[i] == '*') {
      const FmtArg* a = take();
      sp.width = a ? int(asInt(*a)) : 0;
      if (sp.width < 0) { sp.left = true; sp.width = -sp.width; }
      ++i;
    } else {
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') sp.width = std::min(sp.width * 10 + (fmt[i++] - '0'), 4096);
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      sp.prec = 0;
      if (i < fmt.size() && fmt[i] == '*') {
        const FmtArg* a = take();
        sp.prec = a ? int(asInt(*a)) : 0;
        if (sp.prec < 0) sp.prec = -1;
        ++i;
      } else {
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') sp.prec = std::min(sp.prec * 10 + (fmt[i++] - '0'), 400);
      }
    }
    {
      std::size_t m = i;
      while (i < fmt.size() && std::strchr("hlLqjzt", fmt[i])) ++i;
      std::string_view mod = fmt.substr(m, i - m);
      if (mod == "hh") sp.bits = 8;
      else if (mod == "h") sp.bits = 16;
      else if (!mod.empty()) sp.bits = 64;  // l ll q j z t (LP64)
    }
    if (i >= fmt.size()) {  // a lone '%' at the end prints as it stands
      out.append(fmt.substr(start));
      break;
    }
    sp.conv = fmt[i++];
    const FmtArg* a = nullptr;
    switch (sp.conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        if ((a = take())) out += formatInteger(*a, sp);
        break;
      case 'c':
        if ((a = take())) out += padText(std::string(1, char(asInt(*a))), sp);
        break;
      case 's':
        if ((a = take())) out += padText(a->kind == FmtArg::Text ? a->s : std::string_view(), sp);
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        if ((a = take())) out += formatDouble(asDouble(*a), sp);
        break;
      default:  // unknown conversion: print it as written
        out.append(fmt.substr(start, i - start));
        break;
    }
  }
  return out;
}

double parseDouble(std::string_view s, std::size_t* consumed) {
  if (consumed) *consumed = 0;
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
  // from_chars takes a '-' of its own: a second sign is no number ("+-5", "0x-1").
  auto signAt = [&](std::size_t k) { return k < s.size() && (s[k] == '+' || s[k] == '-'); };
  if (signAt(i)) return 0.0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  bool hex = last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
  if (hex && signAt(i + 2)) {
    if (consumed) *consumed = i + 1;  // just the "0"
    return neg ? -0.0 : 0.0;
  }
  double v = 0;
  auto r = hex ? std::from_chars(first + 2, last, v, std::chars_format::hex)
               : std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) {
    if (!hex) return 0.0;
    if (consumed) *consumed = i + 1;  // "0x" without digits reads as the "0"
    return neg ? -0.0 : 0.0;
  }
  if (r.ec == std::errc::result_out_of_range) {
    // strtod gives HUGE_VAL on overflow and 0 on underflow.
    std::string_view t(hex ? first + 2 : first, r.ptr - (hex ? first + 2 : first));
    v = outOfRangeIsOverflow(t, hex) ? HUGE_VAL : 0.0;
  }
  if (consumed) *consumed = r.ptr - s.data();
  return neg ? -v : v;
}

int parseInt(std::string_view s, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
  std::size_t d0 = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (v < (long long)INT_MAX + 1) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == d0) {
    if (consumed) *consumed = 0;
    return 0;
  }
  if (consumed) *consumed = i;
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

TypedRead readTypedNumber(std::string_view s, std::span<const std::string_view> units) {
  TypedRead r;
  auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  auto skipBlanks = [&](std::size_t k) {
    while (k < s.size() && isSpace(s[k])) ++k;
    return k;
  };
  // "4,7" is not cut at the comma, nor ",5" read as no number.
  auto comma = [&](std::size_t k) { return k < s.size() && s[k] == ',' && digit(k + 1); };
  const std::size_t start = skipBlanks(0);
  std::size_t i = start;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t mantissa = i;
  while (digit(i)) ++i;
  const bool whole = i > mantissa;
  if (!whole && comma(i)) return {TypedNumber::decimalComma};
  bool fraction = false;
  if (i < s.size() && s[i] == '.') {
    const std::size_t point = i++;
    while (digit(i)) ++i;
    fraction = i > point + 1;
    if (!whole && !fraction) i = point;
  }
  if (!whole && !fraction) return r;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      i = k;
      r.exponent = true;
    }
  }
  const std::size_t end = i;
  if (comma(i)) return {TypedNumber::decimalComma};
  i = skipBlanks(i);
  if (i < s.size()) {
    const std::string_view rest = s.substr(i);
    for (std::string_view u : units)
      r.unit = r.unit || (!u.empty() && rest.starts_with(u) && skipBlanks(i + u.size()) == s.size());
    if (!r.unit) return {TypedNumber::textAfter};
  }
  // The scan took a plain decimal number only, which parseDouble reads whole.
  r.value = parseDouble(s.substr(start, end - start));
  r.result = TypedNumber::number;
  return r;
}

char* scientificChars(char* first, char* last, double v, int precision) {
  auto exact = [&] { return std::to_chars(first, last, v, std::chars_format::scientific, precision).ptr; };
  if (!std::isfinite(v) || v == 0 || precision < 0 || precision > 12 || last - first < 32) return exact();
  const double a = std::fabs(v);
  const double lo = POW10[precision], hi = 10 * lo;
  // floor(log10 a) or one below it, from the binary exponent (subnormals
  // start low and are left to the exact routine).
  const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(a) >> 52) - 1023;
  int e = (binary * 78913) >> 18;
  for (int tries = 0; tries < 3; ++tries) {
    const int k = precision - e;
    // Only scalings up by an exact power keep the product exact.
    if (k < 0 || k >= EXACT_POWERS) return exact();
    double s, err;
    exactProduct(a, POW10[k], s, err);
    if (s < lo) {
      --e;
      continue;
    }
    if (s >= hi) {
      ++e;
      continue;
    }
    // a·10^k = s + err exactly; s is below 2^44, so its whole part is exact.
    auto m = static_cast<std::uint64_t>(s);
    double frac = (s - static_cast<double>(m)) + err;
    if (frac < 0) {
      --m;
      frac += 1;
    } else if (frac >= 1) {
      ++m;
      frac -= 1;
    }
    // Too near a half to tell which way the exact value rounds.
    if (std::fabs(frac - 0.5) <= 0x1p-40) return exact();
    if (frac > 0.5) ++m;
    if (m < static_cast<std::uint64_t>(lo)) return exact();
    if (m == static_cast<std::uint64_t>(hi)) {
      m = static_cast<std::uint64_t>(lo);
      ++e;
    }
    char* p = first;
    if (v < 0) *p++ = '-';
    // Two digits at a time, the last eight in 32 bits.
    char digits[16];
    auto pairs = [](char* end, std::uint32_t x, int count) {
      for (int i = 0; i < count; i += 2, x /= 100) {
        const std::uint32_t d = x % 100;
        *--end = static_cast<char>('0' + d % 10);
        *--end = static_cast<char>('0' + d / 10);
      }
    };
    pairs(digits + 14, static_cast<std::uint32_t>(m % 100000000), 8);
    pairs(digits + 6, static_cast<std::uint32_t>(m / 100000000), 6);
    const char* lead = digits + 14 - (precision + 1);
    *p++ = lead[0];
    if (precision > 0) {
      *p++ = '.';
      std::memcpy(p, lead + 1, static_cast<std::size_t>(precision));
      p += precision;
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    const int x = e < 0 ? -e : e;
    if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
    *p++ = static_cast<char>('0' + x / 10 % 10);
    *p++ = static_cast<char>('0' + x % 10);
    return p;
  }
  return exact();
}

}  // namespace trevum
