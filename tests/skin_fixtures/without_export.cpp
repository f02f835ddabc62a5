// A library that loads but lacks the skin engine's export.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t SkinH_Attach(const void *,
                                                                            std::int32_t)
{
    return 0;
}
