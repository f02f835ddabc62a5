#pragma once

// The skin the program hands to the skin engine at start, in the engine's own
// format. The build writes the block from skin/norvask.palette and
// skin/norvask.qss.

#include "embedded_block.h"

extern const EmbeddedBlock kSkinBlock;

// The skin's bytes, copied out of the block once.
inline const ByteBlock &EmbeddedSkin()
{
    static const ByteBlock skin = EmbeddedBytes(kSkinBlock);
    return skin;
}
