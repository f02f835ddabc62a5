#pragma once

// The pictures drawn by tools/draw_pictures at build time, as PNG bytes.

#include "embedded_block.h"

extern const EmbeddedBlock kAboutPicture;
extern const EmbeddedBlock kDonationPicture;
extern const EmbeddedBlock kProgramIcon;
