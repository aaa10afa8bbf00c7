/*
 * Checks the locale-independent number text functions: cformat against snprintf run under the C
 * locale, parseDouble against strtod, parseInt as a saturating atoi, and readTypedNumber for
 * numbers typed into fields. The CLocale guard and the reference helper produce the expected
 * strings, so most cases compare directly with the C library rather than with fixed text. Further
 * tests cover missing or mismatched arguments, absurd widths, a decimal-comma process locale and
 * exact round trips through %.17g.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <string_view>

#include "platform/numtext.h"

using namespace trevum;

namespace {

// Runs the C library's formatting and parsing under the "C" locale of this
// thread, whatever the process locale is: the reference for cformat/parseDouble.
class CLocale {
 public:
  // uselocale changes only this thread's locale and returns the one it replaced; old_ is
  // initialised from loc_, which works because loc_ is declared first.
  CLocale() : loc_(newlocale(LC_ALL_MASK, "C", nullptr)), old_(uselocale(loc_)) {}
  ~CLocale() {
    // Restores before freeing, so the thread is never left using a freed locale.
    uselocale(old_);
    freelocale(loc_);
  }

 private:
  locale_t loc_;
  locale_t old_;
};

// The arguments go to snprintf unchanged, so each must have the type its conversion expects.
template <class... A>
std::string reference(const char* fmt, A... a) {
  CLocale c;
  // 2048 bytes hold the longest output here, %.20f of the largest double (309 integer digits, the
  // point and 20 decimals); snprintf would truncate anything longer.
  char buf[2048];
  std::snprintf(buf, sizeof buf, fmt, a...);
  return buf;
}

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(NumText, FloatingFormatsMatchTheCLibrary) {
  // Covers flags, widths, precisions and the # alternate form; a trailing '|' makes left-justified
  // padding visible in the output.
  const char* formats[] = {"%1.9e", "%e",     "%E",    "%2.1f",   "%5.2f",   "%f",    "%.0f",   "%F",
                           "%g",    "%G",     "%.3g",  "%10.4g",  "%.15g",   "%.17g", "%#g",    "%#.1g",
                           "%#.0f", "%#.0e",  "%+e",   "% f",     "%-12.3e|", "%012.3f", "%+08.2f", "%.0e",
                           "%.1g",  "%-10g|", "%.20f", "%.40e"};
  // Edge values: signed zero, halfway values such as 0.5, 2.5 and 999999.5 for rounding, the
  // smallest subnormal and smallest normal doubles, the largest double, and infinity and NaN of
  // either sign.
  const double values[] = {0.0,    -0.0,   1.5,     -1.5,     0.5,    2.5,      1e-5,       1.234567e-4,
                           0.0001, 123456, 1234567, 999999.5, 1e15,   1e100,    1e-300,     4.9e-324,
                           0.1,    99.95,  9.9999999, 1.7976931348623157e308, 2.2250738585072014e-308,
                           inf,    -inf,   nan_,    -nan_};
  for (const char* f : formats)
    for (double v : values) {
      // glibc drops the kept zeros of "%#g" when rounding carries into a new
      // exponent ("1.e+06"); the C standard keeps them.
      if (std::string(f) == "%#g" && v == 999999.5) {
        EXPECT_EQ(cformat(f, v), "1.00000e+06");
        continue;
      }
      EXPECT_EQ(cformat(f, v), reference(f, v)) << "format " << f << " value " << v;
    }
}

TEST(NumText, IntegerAndTextFormatsMatchTheCLibrary) {
  const char* intFormats[] = {"%d",  "%i",  "%5d",  "%-5d|", "%05d", "%+d",  "% d", "%.3d", "%8.3d", "%-8.3d|",
                              "%x",  "%X",  "%#x",  "%#X",   "%o",   "%#o",  "%03d", "%u",  "%.0d|", "%+.0d|",
                              "%08x", "%-#8x|", "%+5d", "% 05d", "%c"};
  const int ints[] = {0, 1, -1, 42, -42, 255, 65, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  for (const char* f : intFormats)
    for (int v : ints) {
      // %c is compared only for printable ASCII, 32 through 126.
      if (std::string(f) == "%c" && (v < 32 || v > 126)) continue;
      EXPECT_EQ(cformat(f, v), reference(f, v)) << "format " << f << " value " << v;
    }

  // 64-bit arguments with their length modifier.
  const char* longFormats[] = {"%ld", "%lx", "%lu", "%lld", "%llX", "%lo"};
  const long longs[] = {0L, -1L, 1234567890123L, std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
  for (const char* f : longFormats)
    for (long v : longs) EXPECT_EQ(cformat(f, v), reference(f, v)) << "format " << f << " value " << v;
  // An unsigned value above INT_MAX must print as itself, not wrapped to a negative number.
  EXPECT_EQ(cformat("%u", 4000000000u), reference("%u", 4000000000u));

  const char* textFormats[] = {"%s", "%-8s|", "%8s", "%.2s", "%-8.3s|", "[%3s]"};
  const char* texts[] = {"", "abc", "abcdefghij"};
  for (const char* f : textFormats)
    for (const char* t : texts) EXPECT_EQ(cformat(f, t), reference(f, t)) << "format " << f << " text " << t;

  EXPECT_EQ(cformat("%3c|%-3c|", 'x', 'y'), reference("%3c|%-3c|", 'x', 'y'));
  EXPECT_EQ(cformat("%d %s %5.2f%%", 7, "dB", 3.14159), reference("%d %s %5.2f%%", 7, "dB", 3.14159));
  // * takes the width from an argument; a negative width such as -6 means left-justified in 6
  // columns, and a negative precision counts as none given.
  EXPECT_EQ(cformat("%*d|%-*d|", 6, 42, 6, 42), reference("%*d|%-*d|", 6, 42, 6, 42));
  EXPECT_EQ(cformat("%*d|", -6, 42), reference("%*d|", -6, 42));
  EXPECT_EQ(cformat("%.*f|%.*f", 2, 3.14159, -1, 3.14159), reference("%.*f|%.*f", 2, 3.14159, -1, 3.14159));
  // cformat also takes a std::string for %s, which snprintf cannot, so the expected text is
  // written out.
  EXPECT_EQ(cformat("%s", std::string("std")), "std");
}

TEST(NumText, FormatsWithoutAMatchingArgumentStaySafe) {
  EXPECT_EQ(cformat("a%db"), "ab");            // a missing argument prints nothing
  EXPECT_EQ(cformat("%d %d", 1), "1 ");
  EXPECT_EQ(cformat("100%"), "100%");          // a lone % at the end stays
  // An incomplete conversion at the end stays as written.
  EXPECT_EQ(cformat("%5.2", 1.0), "%5.2");
  EXPECT_EQ(cformat("%y|%d", 3), "%y|3");      // unknown conversion printed as written
  EXPECT_EQ(cformat("%s", 12), "");            // a number given for text prints nothing
  EXPECT_EQ(cformat("%d", 2.9), "2");          // a double given for an integer is truncated
  EXPECT_EQ(cformat("%f", 3), "3.000000");     // and an integer given for a double converted
  EXPECT_EQ(cformat("%s", (const char*)nullptr), "(null)");
  // Absurd widths and precisions are capped instead of allocating without bound.
  EXPECT_LE(cformat("%999999999d", 1).size(), 5000u);
  EXPECT_LE(cformat("%.999999999f", 1.0).size(), 5000u);
}

TEST(NumText, LocaleWithDecimalCommaChangesNothing) {
  // Copies the current locale name, because the text setlocale returns can be overwritten by its
  // next call.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%1.9e", 1.5);
  std::string cLibrary = buf;
  std::string ours = cformat("%1.9e", 1.5);
  std::string fixed = cformat("%5.2f", -0.25);
  double back = parseDouble("1.5");
  std::size_t used = 0;
  // The comma ends the number under any locale: "1,5" reads as 1 with one character used.
  double comma = parseDouble("1,5", &used);
  // Results are gathered under the German locale and checked only after it is restored.
  std::setlocale(LC_ALL, saved.c_str());

  EXPECT_EQ(cLibrary, "1,500000000e+00");  // the locale really was active
  EXPECT_EQ(ours, "1.500000000e+00");
  EXPECT_EQ(fixed, "-0.25");
  EXPECT_EQ(back, 1.5);
  EXPECT_EQ(comma, 1.0);
  EXPECT_EQ(used, 1u);
}

TEST(NumText, ParseDoubleAcceptsWhatStrtodAccepts) {
  struct Case {
    const char* text;
    double value;
    std::size_t consumed;
  };
  // Each case gives the value and how many characters strtod consumes: leading blanks count, so "
  // -2e3x" uses 6, and a bare "0x" reads only the 0.
  const Case cases[] = {
      {"+1.5", 1.5, 4},       {"  -2e3x", -2000, 6}, {"abc", 0, 0},         {"", 0, 0},
      {"   ", 0, 0},          {"+", 0, 0},           {"-", 0, 0},           {"1e999", inf, 5},
      {"-1e999", -inf, 6},    {"1e-999", 0, 6},      {"0x1p3", 8, 5},       {"0X1P-2", 0.25, 6},
      {"0x", 0, 1},           {"0xg", 0, 1},         {"0x-1", 0, 1},        {"-0x10", -16, 5},
      {"0x1p-2000", 0, 9},    {"0x1p2000", inf, 8},  {"inf", inf, 3},       {"-Infinity", -inf, 9},
      {"infinit", inf, 3},    {".5", 0.5, 2},        {"5.", 5, 2},          {".", 0, 0},
      {"-.e1", 0, 0},         {"1e", 1, 1},          {"1e+", 1, 1},         {"+-5", 0, 0},
      {"--5", 0, 0},          {"-+5", 0, 0},         {"- 5", 0, 0},         {"1.5e3.2", 1500, 5},
      {"\t\n 7", 7, 4},       {"00012", 12, 5},      {"1,5", 1, 1},         {"1e-310", 1e-310, 6},
      {"4.9e-324", 4.9e-324, 8},
  };
  for (const Case& c : cases) {
    // 99 is a marker: a call that did not set used would leave it there.
    std::size_t used = 99;
    double v = parseDouble(c.text, &used);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(used, c.consumed) << '"' << c.text << '"';
    // The same as the C library, value and length.
    CLocale loc;
    char* end = nullptr;
    double ref = std::strtod(c.text, &end);
    EXPECT_EQ(v, ref) << '"' << c.text << '"';
    EXPECT_EQ(used, std::size_t(end - c.text)) << '"' << c.text << '"';
  }

  std::size_t used = 0;
  EXPECT_TRUE(std::isnan(parseDouble("nan", &used)));
  EXPECT_EQ(used, 3u);
  // A NaN with a parenthesised payload: 10 characters cover the leading blank and stop before 'x'.
  EXPECT_TRUE(std::isnan(parseDouble(" -NaN(123)x", &used)));
  EXPECT_EQ(used, 10u);

  // Out of range without an exponent: tiny underflows to 0, huge overflows.
  std::string tiny = "0." + std::string(400, '0') + "1";
  std::string huge = "1" + std::string(400, '0');
  std::string tinyE = std::string(400, '0') + ".0001e-330";
  std::string hugeE = "0.000001e320" ;  // 1e314
  for (const std::string& s : {tiny, huge, tinyE, hugeE}) {
    CLocale loc;
    char* end = nullptr;
    double ref = std::strtod(s.c_str(), &end);
    EXPECT_EQ(parseDouble(s, &used), ref) << s;
    EXPECT_EQ(used, s.size()) << s;
  }
  // Only the given characters are read (a view into a longer text).
  std::string_view part = std::string_view("12345").substr(0, 2);
  EXPECT_EQ(parseDouble(part, &used), 12);
  EXPECT_EQ(used, 2u);
}

TEST(NumText, ShortestRoundTripReadsBackExactly) {
  // A fixed seed gives the same 2000 values on every run.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(-10, 10);
  std::uniform_int_distribution<int> ex(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    // A mantissa from -10 up to 10, times a power of ten from 1e-300 to 1e300, spreads the values
    // over most of the range of a double.
    double v = mant(gen) * std::pow(10.0, ex(gen));
    // 17 significant digits identify any double, so reading the text back must give exactly v, and
    // the text must also match the C library's.
    std::string t = cformat("%.17g", v);
    ASSERT_EQ(parseDouble(t), v) << t;
    ASSERT_EQ(t, reference("%.17g", v));
  }
  // The file form of the program keeps 10 significant digits.
  EXPECT_EQ(parseDouble(cformat("%1.9e", 0.1)), 0.1);
}

TEST(NumText, ParseIntIsAtoiThatSaturates) {
  struct Case {
    const char* text;
    int value;
    std::size_t consumed;
  };
  // Past INT_MAX or INT_MIN the value saturates but every digit is still consumed, so
  // "-99999999999" uses 12 characters. Reading stops at the first non-digit, so "0x10" gives 0
  // with one character.
  const Case cases[] = {
      {"42", 42, 2},
      {"  -17abc", -17, 5},
      {"+5", 5, 2},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"2147483647", 2147483647, 10},
      {"2147483648", 2147483647, 10},
      {"-2147483648", -2147483647 - 1, 11},
      {"-99999999999", -2147483647 - 1, 12},
      {"99999999999999999999999999", 2147483647, 26},
      {"12.7", 12, 2},
      {"0x10", 0, 1},
      {"- 5", 0, 0},
      {"+-5", 0, 0},
      {"\t007", 7, 4},
  };
  for (const Case& c : cases) {
    std::size_t used = 99;
    EXPECT_EQ(parseInt(c.text, &used), c.value) << '"' << c.text << '"';
    EXPECT_EQ(used, c.consumed) << '"' << c.text << '"';
  }
}

// A typed number is the whole text: blanks and one of the field's units may
// stand around it, nothing else; the file readers' leading number is no rule here.
TEST(NumText, ATypedNumberIsTheWholeText) {
  // Units match only as written and case matters, so "KOHM" is not "kOhm".
  const std::string_view units[] = {"kOhm", "%"};
  struct Case {
    const char* text;
    TypedNumber result;
    double value;
    bool exponent, unit;
  } cases[] = {
      {"4.7", TypedNumber::number, 4.7, false, false},
      {" -0.5e-1 ", TypedNumber::number, -0.05, true, false},
      {"+1.", TypedNumber::number, 1, false, false},
      {"4.7 kOhm ", TypedNumber::number, 4.7, false, true},
      {"12%", TypedNumber::number, 12, false, true},
      {"1e400", TypedNumber::number, HUGE_VAL, true, false},
      {"1e", TypedNumber::textAfter, 0, false, false},
      {"4.7 kOhmx", TypedNumber::textAfter, 0, false, false},
      {"4.7 KOHM", TypedNumber::textAfter, 0, false, false},
      {"4.7 Ohm", TypedNumber::textAfter, 0, false, false},
      {"4 7", TypedNumber::textAfter, 0, false, false},
      {"", TypedNumber::noNumber, 0, false, false},
      {".", TypedNumber::noNumber, 0, false, false},
      {"kOhm", TypedNumber::noNumber, 0, false, false},
      {"nan", TypedNumber::noNumber, 0, false, false},
      {"--1", TypedNumber::noNumber, 0, false, false},
      {"4,7", TypedNumber::decimalComma, 0, false, false},
      {"-,5", TypedNumber::decimalComma, 0, false, false},
      {"1.5e3,2", TypedNumber::decimalComma, 0, false, false},
  };
  // Value is expected to be 0 whenever the result is not number, and exponent and unit are set
  // only for accepted numbers that carry them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedRead r = readTypedNumber(c.text, units);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.exponent, c.exponent);
    EXPECT_EQ(r.unit, c.unit);
  }
  EXPECT_EQ(readTypedNumber("5 kOhm").result, TypedNumber::textAfter) << "no unit given, none taken";
}
