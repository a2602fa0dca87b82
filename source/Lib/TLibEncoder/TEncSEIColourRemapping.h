// Token reader of the per-picture colour-remapping parameter file: "name : value" pairs in
// payload order, white space between them and '#' comment lines before a name.
#pragma once

#include <istream>
#include <string>

// Reads the token called name and its value into value (zero first). Once failed is set,
// further reads do nothing; a read that fails sets it and reports the token on stderr. A flag
// is read as the integer 0 or 1; the value must be followed by white space.
template <typename T> void readColourRemapToken(T& value, bool& failed, std::istream& is, const std::string& name);

// As readColourRemapToken; a value outside [minValue, maxValue] also fails, reported with the
// bounds and the value.
template <typename T>
void readColourRemapTokenInRange(T& value, bool& failed, std::istream& is, const std::string& name, T minValue,
                                 T maxValue);
