#pragma once

// A block of bytes compiled into the program from a file of the build.

#include "text.h"

#include <cstddef>

struct EmbeddedBlock
{
    const unsigned char *data;
    std::size_t size;
};

inline ByteBlock EmbeddedBytes(const EmbeddedBlock &block)
{
    return ByteBlock(block.data, block.data + block.size);
}
