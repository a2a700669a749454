#pragma once
// Numbers the operator types into a dialog. An entry is read as the
// dialogs have always read it: leading blanks, an optional sign, digits
// with an optional decimal point and exponent; whatever follows the number
// ("2.5x", "50 cm") is ignored. An entry that does not start with a number
// is no number, and neither is one written with a decimal comma ("0,5"),
// which would otherwise read silently as 0.

#include <optional>
#include <string_view>

namespace velox {

std::optional<double> parseEnteredNumber(std::u16string_view text);

}  // namespace velox
