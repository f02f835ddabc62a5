// Recovers the browser's text of an address from Qt's tolerant parse of it;
// the header says which parts come back exact.

#include "requested_address.h"

#include <QUrl>
#include <algorithm>
#include <optional>
#include <string_view>

namespace aquarius {
namespace {

// What the browser sends as it is but a QUrl's encoded form escapes; in a
// path the browser escapes all of these itself.
constexpr std::string_view kLeftAsIsInPath = "";
constexpr std::string_view kLeftAsIsInQuery = "{}|^`\\";
constexpr std::string_view kLeftAsIsInFragment = "{}|^\\";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isEscapeAt(std::string_view text, std::size_t at)
{
    return at + 2 < text.size() && text[at] == '%' && hexValue(text[at + 1]) >= 0 &&
           hexValue(text[at + 2]) >= 0;
}

// True when some "%" of the text is not followed by two hex digits.
bool hasStrayPercent(std::string_view text)
{
    for (std::size_t at = text.find('%'); at != std::string_view::npos;
         at = text.find('%', at + 1)) {
        if (!isEscapeAt(text, at))
            return true;
    }
    return false;
}

// The part as it was written when it held a stray "%", read from the QUrl's
// encoded form of it: tolerant mode then wrote every "%" as "%25" and escaped
// nothing else but the characters in `leftAsIs`. Nothing when the encoded
// form cannot have come that way: another escape stands in it, or the reading
// leaves no stray "%".
std::optional<QByteArray> readWithStrayPercent(std::string_view encoded, std::string_view leftAsIs)
{
    QByteArray written;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        if (encoded[at] != '%') {
            written += encoded[at];
            continue;
        }
        if (!isEscapeAt(encoded, at))
            return std::nullopt;
        const auto character =
            static_cast<char>(hexValue(encoded[at + 1]) * 16 + hexValue(encoded[at + 2]));
        if (character != '%' && leftAsIs.find(character) == std::string_view::npos)
            return std::nullopt;
        written += character;
        at += 2;
    }
    if (!hasStrayPercent({written.constData(), static_cast<std::size_t>(written.size())}))
        return std::nullopt;
    return written;
}

QByteArray recoveredPart(std::string_view encoded, std::string_view leftAsIs)
{
    return readWithStrayPercent(encoded, leftAsIs)
        .value_or(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())));
}

} // namespace

QByteArray RequestedAddress(const QUrl &url)
{
    const QByteArray encoded = url.toEncoded();
    const QByteArray head =
        url.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!encoded.startsWith(head))
        return encoded;
    const std::string_view text(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // In the encoded form the first "?" after the head begins the query and
    // the first "#" the fragment: inside a part they are escaped.
    const std::size_t fragmentMark = std::min(text.find('#', head.size()), text.size());
    const std::size_t queryMark =
        std::min(text.substr(0, fragmentMark).find('?', head.size()), fragmentMark);

    QByteArray address = head;
    address += recoveredPart(text.substr(head.size(), queryMark - head.size()), kLeftAsIsInPath);
    if (queryMark < fragmentMark) {
        address += '?';
        address += recoveredPart(text.substr(queryMark + 1, fragmentMark - queryMark - 1),
                                 kLeftAsIsInQuery);
    }
    if (fragmentMark < text.size()) {
        address += '#';
        address += recoveredPart(text.substr(fragmentMark + 1), kLeftAsIsInFragment);
    }
    // Qt's own parse has the last word: a reading it would not have turned
    // into this very URL is not the browser's.
    if (address != encoded && QUrl::fromEncoded(address).toEncoded() != encoded)
        return encoded;
    return address;
}

} // namespace aquarius
