// Numbers under the report's numeric templates: digit positions, a decimal
// point with its places, thousands grouping, literal characters, and the "%"
// in front of a number too wide for its field.
#pragma once

#include <string>
#include <string_view>

namespace tierlog {

// Appends to *out what `value` gives under `numeric_template`.
//
// The template's elements: "#" is a digit position; "." directly followed by
// "#" is the decimal point, each "#" after it one decimal place; "," after a
// digit position and before the point turns on grouping by thousands and
// counts as one more position; "_" makes the next character a literal; every
// other character is a literal. The field is the first run of positions
// (with its point and places); literals before it are written before the
// number, literals after it (up to a second field, if any) after it.
//
// The magnitude is taken to 16 significant digits and then to the field's
// places, both rounding half up with carry. The integer digits (grouped,
// with "-" in front of a negative value) are right-aligned in the positions
// before the point; a value below 1 gets one "0" there when a position is
// left. When they do not fit, "%" and the number in full are written with
// no fill. NaN and the infinities give "%NaN", "%Inf" and "%-Inf" in place
// of the number.
//
// Raises Error(5) when the template holds no digit position.
void AppendUnderTemplate(std::string_view numeric_template, double value, std::string* out);

}  // namespace tierlog
