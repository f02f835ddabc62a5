#include "gbk.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr const char *kCodePage = "CP936";

class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; on a sequence it cannot convert it calls
    // `onInvalid` with the input position and resumes where that returns.
    template <typename OnInvalid> std::string run(const std::string &input, OnInvalid onInvalid)
    {
        std::string output;
        if (!valid())
            return output;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(input.data());
        std::size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            const std::size_t skip = onInvalid(output, in, inLeft);
            in += skip;
            inLeft -= skip;
        }
        return output;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Length of an undefined sequence at `in`: a lead byte and a non-ASCII trail
// byte are one undefined character; any other byte stands alone, so that an
// ASCII byte after a stray lead byte is kept as itself.
std::size_t undefinedSequenceLength(const char *in, std::size_t left)
{
    const auto first = static_cast<unsigned char>(in[0]);
    if (left < 2 || first < 0x81 || first > 0xFE)
        return 1;
    const auto second = static_cast<unsigned char>(in[1]);
    return (second >= 0x80 && second <= 0xFE) ? 2 : 1;
}

} // namespace

std::string GbkToUtf8(const std::string &gbk)
{
    Converter converter("UTF-8", kCodePage);
    return converter.run(gbk, [](std::string &out, const char *in, std::size_t left) {
        out += "\xEF\xBF\xBD";
        return undefinedSequenceLength(in, left);
    });
}

std::string Utf8ToGbk(const std::string &utf8)
{
    Converter converter(kCodePage, "UTF-8");
    return converter.run(utf8, [](std::string &out, const char *in, std::size_t left) {
        out += '?';
        return std::min(left, utf8SequenceLength(static_cast<unsigned char>(*in)));
    });
}
