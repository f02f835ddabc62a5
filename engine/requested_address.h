#pragma once

// The address of a request as the browser requested it. Qt WebEngine hands a
// request's address out only as a QUrl, which it parses from the browser's
// own text in tolerant mode, and that parse is not reversible: in a part
// (path, query or fragment) with one "%" not followed by two hex digits,
// tolerant mode writes every "%" of that part as "%25", so ".../50%" and
// ".../50%25" give the same QUrl. Outside such a part it upper-cases hex
// digits and decodes some escapes. This recovers the browser's text where
// the QUrl still tells it apart, part by part:
//
// - A part whose "%25"s, read back as "%", leave a "%" without two hex
//   digits after it, and whose other escapes stand for characters the browser
//   leaves as they are (in a query "{ } | ^ ` \", in a fragment the same but
//   "`"), is read as written with stray "%": every "%25" back to "%" and those
//   escapes back to their characters. That is exact for every part the
//   browser requested with a stray "%", and wrong for a part that held no
//   stray "%" but a "%25" not followed by two hex digits (".../50%25"
//   becomes ".../50%"), when its other escapes, if any, are of that kind.
// - Any other part is the QUrl's encoded form. It differs from the browser's
//   text where that held lower-case hex digits ("%e4" comes out "%E4"), and
//   in a query or fragment where it held escapes of letters, digits or
//   "-._~" ("%41" comes out "A") or "{ } | ^ ` \" written as they are ("{"
//   comes out "%7B").
//
// Scheme, user, host and port are the QUrl's encoded form; an address the
// QUrl refuses is empty.

#include <QByteArray>

class QUrl;

namespace aquarius {

QByteArray RequestedAddress(const QUrl &url);

} // namespace aquarius
