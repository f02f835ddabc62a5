#pragma once

// The skin the program hands to the skin engine at start, in the engine's own
// format. The block is generated at build time from skin/norvask.qss and
// skin/norvask.palette.

#include "text.h"

const ByteBlock &EmbeddedSkin();
