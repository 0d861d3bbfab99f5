#include "SqlValue.h"

#include "UnicodeText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace zort {

std::string SqlValue::toText() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(static_cast<long long>(number));
    case Kind::Real:
        return numberText(number);
    case Kind::Text:
        return std::string(text);
    }
    return {};
}

std::optional<double> SqlValue::toNumber() const
{
    if (isNumber())
        return number;
    if (kind == Kind::Text)
        return numberFromText(text);
    return std::nullopt;
}

namespace {

constexpr int kDigits = 15;

// The significant digits of |value| rounded to kDigits, a tie away from zero, and the decimal
// exponent of the first of them.
struct Rounded
{
    std::array<char, kDigits> digits {};
    int exponent = 0;
};

// The digits and exponent of a scientific rendering "d.ddd...e±x".
int splitScientific(const char *begin, const char *end, std::string &digits)
{
    const char *e = begin;
    while (e < end && *e != 'e')
        ++e;
    digits.clear();
    for (const char *p = begin; p < e; ++p) {
        if (*p != '.')
            digits += *p;
    }
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    return exponent;
}

Rounded roundToDigits(double magnitude)
{
    // 24 significant digits settle the rounding unless they read as an exact half; then the
    // exact expansion does.
    char buffer[800];
    std::string digits;
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                std::chars_format::scientific, 23);
    int exponent = splitScientific(buffer, result.ptr, digits);
    if (digits.compare(kDigits, std::string::npos, "500000000") == 0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                               std::chars_format::scientific, 770);
        exponent = splitScientific(buffer, result.ptr, digits);
    }
    bool up = digits[kDigits] >= '5';
    Rounded rounded;
    for (int i = kDigits - 1; i >= 0; --i) {
        char d = digits[static_cast<std::size_t>(i)];
        if (up) {
            up = d == '9';
            d = up ? '0' : static_cast<char>(d + 1);
        }
        rounded.digits[static_cast<std::size_t>(i)] = d;
    }
    if (up) { // 9.99...9 became 10.00...0
        rounded.digits.fill('0');
        rounded.digits[0] = '1';
        ++exponent;
    }
    rounded.exponent = exponent;
    return rounded;
}

} // namespace

std::string numberText(double value)
{
    if (!std::isfinite(value))
        return "#NUM!";
    if (value == 0)
        return "0"; // also for -0
    const Rounded rounded = roundToDigits(std::fabs(value));
    std::size_t count = kDigits; // without trailing zeros
    while (count > 1 && rounded.digits[count - 1] == '0')
        --count;
    const std::string_view digits(rounded.digits.data(), count);
    std::string text = value < 0 ? "-" : "";
    const int exponent = rounded.exponent;
    if (exponent < -4 || exponent >= kDigits) {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (count <= whole) {
            text += digits;
            text.append(whole - count, '0');
        } else {
            text += digits.substr(0, whole);
            text += '.';
            text += digits.substr(whole);
        }
    }
    return text;
}

std::optional<double> numberFromText(std::string_view text)
{
    const std::string_view number = text::trimmed(text);
    bool hasDigit = false;
    for (const char c : number) {
        if (text::isAsciiDigit(c))
            hasDigit = true;
        else if (!(c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt; // letters (inf, nan, hex), separators, inner blanks
    }
    if (!hasDigit)
        return std::nullopt;
    // One sign at the start, digits with at most one point, then an exponent with digits: the
    // parser below would also take a second sign after a "+".
    std::size_t start = 0;
    bool negative = false;
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        start = 1;
    }
    if (start < number.size() && (number[start] == '+' || number[start] == '-'))
        return std::nullopt;
    double value = 0;
    const char *begin = number.data() + start;
    const char *end = number.data() + number.size();
    const auto [ptr, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    // An underflow to zero is no number, as a value too large is not.
    if (value == 0) {
        for (const char *p = begin; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p >= '1' && *p <= '9')
                return std::nullopt;
        }
    }
    return negative ? -value : value;
}

} // namespace zort
