// Date-time text ("YYYY-MM-DD hh:mm:ss") and format strings from anywhere. The input is the
// date text, a newline, then a format. Decimal fields are held against the C library: the
// value is valid exactly when timegm/gmtime_r give the same fields back within 1970-3000, and
// formats made of the supported sequences print what strftime prints.
#include "yxCore/yxcDateTime.h"
#include "yxFuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

using namespace yx::cmn;

namespace {

constexpr size_t kTextLength = 19;
constexpr size_t kFormatMax = 127;

// The six fields when every one is plain decimal digits.
bool DecimalFields(const std::string& text, int (&f)[6])
{
    static const size_t at[6] = {0, 5, 8, 11, 14, 17};
    static const size_t len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        f[i] = 0;
        for (size_t k = 0; k < len[i]; ++k) {
            const char c = text[at[i] + k];
            if (c < '0' || c > '9') {
                return false;
            }
            f[i] = f[i] * 10 + (c - '0');
        }
    }
    return true;
}

// The C library's view: the fields as a UTC moment, or false when they are no such moment.
bool ReferenceMoment(const int (&f)[6], struct tm& out)
{
    if (f[0] < 1970 || f[0] > 3000) {
        return false;
    }
    struct tm in {};
    in.tm_year = f[0] - 1900;
    in.tm_mon = f[1] - 1;
    in.tm_mday = f[2];
    in.tm_hour = f[3];
    in.tm_min = f[4];
    in.tm_sec = f[5];
    struct tm probe = in;
    const time_t t = timegm(&probe);
    if (t == static_cast<time_t>(-1) || gmtime_r(&t, &out) == nullptr) {
        return false;
    }
    return out.tm_year == in.tm_year && out.tm_mon == in.tm_mon && out.tm_mday == in.tm_mday &&
           out.tm_hour == in.tm_hour && out.tm_min == in.tm_min && out.tm_sec == in.tm_sec;
}

// True when every '%' of format starts one of the sequences strftime and Format share.
bool ComparableFormat(const std::string& format)
{
    if (format.find('%') == std::string::npos) {
        return false;
    }
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '\0') {
            return false;
        }
        if (format[i] == '%') {
            if (i + 1 >= format.size() || std::strchr("YmdHMSAB", format[i + 1]) == nullptr ||
                format[i + 1] == '\0') {
                return false;
            }
            ++i;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string text = input.substr(0, newline);
    const std::string format = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    yxcDateTime value(yxDATETIME_UTC);
    const bool read = yxcDateTime::StringToDateTime(text, value);
    yxfFuzzCheck(read == (text.size() == kTextLength));
    yxfFuzzCheck(value.GetKind() == yxDATETIME_UTC);
    const bool valid = read && value.GetStatus() == yxDATETIME_VALID;

    int fields[6];
    struct tm reference {};
    if (read && DecimalFields(text, fields)) {
        yxfFuzzCheck(valid == ReferenceMoment(fields, reference));
        if (valid) {
            yxfFuzzCheck(value.GetYear() == fields[0] && value.GetMonth() == fields[1] &&
                         value.GetDay() == fields[2] && value.GetHour() == fields[3] &&
                         value.GetMinute() == fields[4] && value.GetSecond() == fields[5]);
            yxfFuzzCheck(value.GetDayOfWeek() == reference.tm_wday + 1);
            yxfFuzzCheck(value.GetDayOfYear() == reference.tm_yday);
            if (format.size() <= kFormatMax && ComparableFormat(format)) {
                char expected[kFormatMax + 2];
                const size_t n = std::strftime(expected, sizeof(expected), format.c_str(), &reference);
                if (n > 0 && n <= kFormatMax) {
                    yxfFuzzCheck(value.Format_UTC(format.c_str()) == std::string(expected, n));
                }
            }
        }
    }
    if (valid) {
        // What a valid value prints, it reads back as the same date.
        const yxString printed = value.Format_UTC("%Y-%m-%d %H:%M:%S");
        yxfFuzzCheck(printed.size() == kTextLength);
        yxcDateTime again(yxDATETIME_UTC);
        yxfFuzzCheck(yxcDateTime::StringToDateTime(printed, again));
        yxfFuzzCheck(again.GetStatus() == yxDATETIME_VALID && again.GetDate() == value.GetDate());
        yxfFuzzCheck(again == value);
    }

    // Any format, on a valid or invalid value, in either clock: bounded output, never a crash.
    const std::string cFormat = format.substr(0, format.find('\0'));
    const yxString utc = value.Format_UTC(cFormat.c_str());
    const yxString local = value.Format(cFormat.c_str());
    yxfFuzzCheck(utc.size() <= kFormatMax && local.size() <= kFormatMax);
    if (!valid) {
        yxfFuzzCheck(utc.empty() && local.empty());
    }
    if (!cFormat.empty() && cFormat.find('%') == std::string::npos) {
        yxfFuzzCheck(utc.empty() && local.empty());
    }
    return 0;
}
