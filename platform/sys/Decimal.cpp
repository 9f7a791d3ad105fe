#include "platform/sys/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace zd {

namespace {

// Reads "[-]ddd[.ddd][e[+-]ddd]" as written by std::to_chars.
DecimalNumber parseCharsOutput(const char *begin, const char *end)
{
    DecimalNumber d;
    const char *p = begin;
    if (p != end && *p == '-') {
        d.negative = true;
        ++p;
    }
    std::string all;
    int intDigits = 0;
    bool afterPoint = false;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        all.push_back(*p);
        if (!afterPoint)
            ++intDigits;
    }
    int exponent = 0;
    if (p != end && *p == 'e') {
        ++p;
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    const auto firstNonZero = all.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return DecimalNumber{};
    d.digits = all.substr(firstNonZero);
    d.point = intDigits - static_cast<int>(firstNonZero) + exponent;
    const auto lastNonZero = d.digits.find_last_not_of('0');
    d.digits.resize(lastNonZero + 1);
    return d;
}

} // namespace

DecimalNumber DecimalNumber::exact(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return DecimalNumber{};
    int exponent = 0;
    std::frexp(value, &exponent);
    // value = M * 2^(exponent - 53) with an integer M, so 53 - exponent fraction digits are exact.
    const int precision = std::max(0, 53 - exponent);
    std::array<char, 1600> buf{};
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
    return parseCharsOutput(buf.data(), r.ptr);
}

DecimalNumber DecimalNumber::shortest(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return DecimalNumber{};
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    return parseCharsOutput(buf.data(), r.ptr);
}

void DecimalNumber::roundToDecimals(int decimals, RoundHalf mode)
{
    roundKeeping(static_cast<long long>(point) + decimals, mode);
}

void DecimalNumber::roundToSignificant(int count, RoundHalf mode)
{
    roundKeeping(count, mode);
}

void DecimalNumber::roundKeeping(long long keep, RoundHalf mode)
{
    if (digits.empty() || keep >= static_cast<long long>(digits.size()))
        return;
    if (keep < 0) {
        // Below a tenth of the last kept unit: nothing rounds up.
        *this = DecimalNumber{};
        return;
    }
    const auto k = static_cast<std::size_t>(keep);
    const char first = digits[k];
    const bool restNonZero = k + 1 < digits.size(); // trailing zeros are never stored
    bool up = false;
    if (first > '5' || (first == '5' && restNonZero)) {
        up = true;
    } else if (first == '5') {
        const bool lastKeptOdd = k > 0 && ((digits[k - 1] - '0') % 2) == 1;
        up = mode == RoundHalf::AwayFromZero || lastKeptOdd;
    }
    digits.resize(k);
    if (up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[i - 1] = '0';
            --i;
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    normalise();
}

void DecimalNumber::normalise()
{
    const auto lastNonZero = digits.find_last_not_of('0');
    if (lastNonZero == std::string::npos) {
        *this = DecimalNumber{};
        return;
    }
    digits.resize(lastNonZero + 1);
}

double DecimalNumber::toDouble() const
{
    if (digits.empty())
        return 0.0;
    std::string text = "0." + digits + "e" + std::to_string(point);
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range)
        value = point > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

} // namespace zd
