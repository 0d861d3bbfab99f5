#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zort {

// One field of a query's result as the data source hands it on: a number keeps its value, a
// text its characters (UTF-8, held by the result the value belongs to), and everything that has
// no value (empty and error cells) is null.
struct SqlValue
{
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };

    Kind kind = Kind::Null;
    double number = 0; // Integer and Real
    std::string_view text; // Text

    static SqlValue null() { return {}; }
    static SqlValue integer(double value) { return {Kind::Integer, value, {}}; }
    static SqlValue real(double value) { return {Kind::Real, value, {}}; }
    static SqlValue fromText(std::string_view value) { return {Kind::Text, 0, value}; }

    bool isNull() const { return kind == Kind::Null; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
    // A number in its shortest general form, a text as it is, a null as empty text.
    std::string toText() const;
    // The value in a numeric comparison: a number, a text that holds a number, else nothing.
    std::optional<double> toNumber() const;
};

// The spreadsheet's general form of a number: at most 15 significant digits (a tie rounds away
// from zero), the decimal point "." whatever the locale, no trailing zeros, and an exponent
// ("1.5E+15", "1E-07") only for magnitudes from 1E+15 up or below 1E-04.
std::string numberText(double value);

// A text that holds a number (blanks around it allowed): "12", " -3.5 ", "1e3", "5.", ".5".
// Nothing for any other text, so that it never satisfies a numeric comparison.
std::optional<double> numberFromText(std::string_view text);

} // namespace zort
