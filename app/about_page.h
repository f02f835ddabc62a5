#pragma once

// The fixed texts and pictures of the about and disclaimer pages.

#include "text.h"

Text AboutText();
Text DonationCaption();
Text DisclaimerText();

// PNG pictures drawn for the program at build time.
ByteBlock AboutPicture();
ByteBlock DonationPicture();
ByteBlock ProgramIcon();
