// A stand-in skin engine: SkinH_AttachRes answers FIXTURE_ANSWER and keeps
// what it was given, so a test can check the arguments that arrived.

#include "skin_fixture_call.h"

#include <cstdint>
#include <cstring>

namespace {
SkinFixtureCall s_lastCall;
}

extern "C" __attribute__((visibility("default"))) const SkinFixtureCall *SkinFixtureLastCall()
{
    return &s_lastCall;
}

extern "C" __attribute__((visibility("default"))) std::int32_t
SkinH_AttachRes(const void *data, std::int32_t size, const char *text, std::int32_t a,
                std::int32_t b, std::int32_t c)
{
    ++s_lastCall.count;
    s_lastCall.data = data;
    s_lastCall.size = size;
    s_lastCall.hasText = text != nullptr;
    std::memset(s_lastCall.text, 0, sizeof s_lastCall.text);
    if (text != nullptr)
        std::strncpy(s_lastCall.text, text, sizeof s_lastCall.text - 1);
    s_lastCall.a = a;
    s_lastCall.b = b;
    s_lastCall.c = c;
    return FIXTURE_ANSWER;
}
