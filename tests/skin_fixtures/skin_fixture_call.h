#pragma once

// What the stand-in skin engine records of its last call (attach_fixture.cpp).

#include <cstdint>

struct SkinFixtureCall
{
    int count = 0;
    const void *data = nullptr;
    std::int32_t size = 0;
    bool hasText = false;
    char text[64] = {};
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

using SkinFixtureLastCallFunction = const SkinFixtureCall *();
