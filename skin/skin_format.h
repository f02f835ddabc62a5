#pragma once

// The skin engine's file format, version 1. All numbers are little-endian.
//
//   offset  size  field
//   0       4     magic "NVSK"
//   4       2     format version (1)
//   6       2     number N of palette entries
//   8       4     length L of the style sheet in bytes
//   12      6*N   palette entries: role, group, red, green, blue, alpha
//   12+6*N  L     the Qt style sheet, UTF-8 without a terminator
//
// The block is exactly 12 + 6*N + L bytes long. A role is an index into
// kPaletteRoles, a group 0 (every group), 1 (active), 2 (inactive) or
// 3 (disabled). The build writes the program's skin with write_skin.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

inline constexpr char kMagic[4] = {'N', 'V', 'S', 'K'};
inline constexpr std::uint16_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kPaletteEntrySize = 6;
inline constexpr std::size_t kMaxStyleSheetSize = 1024 * 1024;

// The palette roles by their number in the format, each under the name of
// its QPalette::ColorRole. This table is the only list of them: the skin
// writer (write_skin.cpp) reads role names from a palette file with it, and
// the engine finds Qt's role by the name.
inline constexpr std::array<std::string_view, 20> kPaletteRoles = {
    "WindowText",  "Button",        "Light",       "Midlight",        "Dark",
    "Mid",         "Text",          "BrightText",  "ButtonText",      "Base",
    "Window",      "Shadow",        "Highlight",   "HighlightedText", "Link",
    "LinkVisited", "AlternateBase", "ToolTipBase", "ToolTipText",     "PlaceholderText",
};

enum class PaletteGroup : std::uint8_t { All, Active, Inactive, Disabled, Count };

struct PaletteEntry
{
    std::uint8_t role = 0; // index into kPaletteRoles
    PaletteGroup group{};
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

struct Skin
{
    std::vector<PaletteEntry> palette;
    std::string styleSheet; // UTF-8
};

// The skin in `data`, or nullopt when the bytes are not a valid version 1
// skin (a short or long block, another magic or version, an unknown role or
// group, a style sheet that is too long or holds a zero byte).
std::optional<Skin> ParseSkin(const void *data, std::size_t size);

// The block of `skin` in the format, entries in their order.
std::vector<std::uint8_t> WriteSkin(const Skin &skin);

} // namespace skin
