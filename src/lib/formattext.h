#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// One value for a template: a text, or a number written with up to 14 significant digits and no trailing
// zeros; nullopt stands for a value that is missing.
class FormatArg {
public:
    FormatArg(std::string_view text) : text_(text) {}
    FormatArg(const char* text) : text_(text) {}
    FormatArg(const std::string& text) : text_(text) {}
    FormatArg(double number);
    FormatArg(int number) : FormatArg(static_cast<double>(number)) {}
    FormatArg(long number) : FormatArg(static_cast<double>(number)) {}
    FormatArg(long long number) : FormatArg(static_cast<double>(number)) {}
    FormatArg(std::nullopt_t) {}

    const std::optional<std::string>& text() const { return text_; }

private:
    std::optional<std::string> text_;
};

// Fills the placeholders "{1}", "{2}", ... of a template with the values at those positions (counting from
// 1), left to right; a position without a value reads "nil". Inserted values are not scanned again, and
// braces around anything but digits stay as they are.
std::string format(std::string_view templ, const std::vector<FormatArg>& values);

} // namespace lib
