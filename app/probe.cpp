// The probe asks the header's size first, then reads the value into a buffer of
// exactly that size, and converts whatever the buffer holds: a failed read
// leaves only spaces, which convert to 0.

#include "probe.h"

#include "internet.h"

std::int64_t QueryContentLength(const Text &url)
{
    InternetHandle internet = InternetOpen();
    if (!internet)
        return 0;
    InternetUrlHandle resource = InternetOpenUrl(internet, url);
    if (!resource) {
        InternetCloseHandle(internet);
        return 0;
    }
    std::uint32_t length = 0;
    HttpQueryContentLength(resource, nullptr, length);
    Text buffer = MakeSpaceText(static_cast<int>(length));
    HttpQueryContentLength(resource, buffer.data(), length);
    InternetCloseHandle(resource);
    InternetCloseHandle(internet);
    return ConvertToInt64(buffer);
}
