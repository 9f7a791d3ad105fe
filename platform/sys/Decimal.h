#pragma once

#include <string>

namespace zd {

enum class RoundHalf
{
    ToEven,
    AwayFromZero
};

// A finite number written in decimal: value = 0.<digits> x 10^point, with a sign. Money and
// display rounding work on this form so that a half is a half in decimal, whatever binary
// noise the double carries.
struct DecimalNumber
{
    bool negative = false;
    std::string digits; // '0'..'9', no leading or trailing zeros; empty means zero
    int point = 0;

    // Every digit of the binary value (1.005 is 1.00499999999999989...). `value` must be finite.
    static DecimalNumber exact(double value);
    // The shortest text that reads back as the same double (1.005 is 1.005). `value` must be finite.
    static DecimalNumber shortest(double value);

    bool isZero() const { return digits.empty(); }
    // Keeps `decimals` digits after the point (a negative count rounds to tens, hundreds...).
    void roundToDecimals(int decimals, RoundHalf mode);
    void roundToSignificant(int count, RoundHalf mode);
    // The nearest double; a zero is +0.
    double toDouble() const;

private:
    void roundKeeping(long long keep, RoundHalf mode);
    void normalise();
};

} // namespace zd
