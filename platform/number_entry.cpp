/*
 * Reads the number at the start of an operator's entry. It scans the UTF-16 text by hand for
 * blanks, a sign, digits, a point and an exponent, and refuses a decimal comma. Only the scanned
 * prefix is converted, with `std::from_chars`, so trailing text never reaches the conversion.
 */
#include "platform/number_entry.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velox {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t skipDigits(std::u16string_view text, size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

}  // namespace

std::optional<double> parseEnteredNumber(std::u16string_view text) {
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
    const size_t start = pos;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) ++pos;
    const size_t integerEnd = skipDigits(text, pos);
    // A sign or point without digits is no number: "-" and "." give nothing, while "5." and ".5"
    // are numbers.
    bool digits = integerEnd > pos;
    pos = integerEnd;
    if (pos < text.size() && text[pos] == u'.') {
        const size_t fractionEnd = skipDigits(text, pos + 1);
        digits = digits || fractionEnd > pos + 1;
        pos = fractionEnd;
    }
    if (!digits) return std::nullopt;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) ++exponent;
        const size_t exponentEnd = skipDigits(text, exponent);
        // An exponent without digits stays outside the number, so "2e" and "2e+" read as 2, the
        // rest being ignored trailing text.
        if (exponentEnd > exponent) pos = exponentEnd;
    }
    // A decimal comma: the operator meant a fraction the number does not hold.
    if (pos + 1 < text.size() && text[pos] == u',' && isDigit(text[pos + 1])) return std::nullopt;

    std::string ascii;
    ascii.reserve(pos - start);
    // Every scanned character is an ASCII digit, sign, point or 'e', so narrowing each code unit
    // to `char` keeps it intact.
    for (size_t i = start; i < pos; ++i) ascii += static_cast<char>(text[i]);
    const char* first = ascii.data();
    if (*first == '+') ++first;  // from_chars takes a minus sign only
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
    // An entry such as "1e999" is too large for a double and gives nothing.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace velox
