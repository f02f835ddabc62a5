// Writes a skin block in the skin engine's format (skin_format.h) from a
// palette file and a style sheet, at build time; the build then embeds the
// block in the program like any other file. It reads the palette roles from
// the format's own table, so the palette file, the writer and the engine
// cannot disagree on a role's number.
//
//   norvask_write_skin norvask.palette norvask.qss norvask.skin
//
// A palette line is "role group #rrggbb" or "role group #rrggbbaa"; blank
// lines and lines beginning with "#" are skipped.

#include "skin_format.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kGroupNames[] = {"all", "active", "inactive", "disabled"};

template <typename Names>
std::optional<std::uint8_t> indexOf(const Names &names, std::string_view name)
{
    const auto found = std::find(std::begin(names), std::end(names), name);
    if (found == std::end(names))
        return std::nullopt;
    return static_cast<std::uint8_t>(found - std::begin(names));
}

std::optional<std::uint8_t> hexByte(std::string_view digits)
{
    unsigned value = 0;
    for (const char digit : digits) {
        const auto lower = static_cast<char>(digit | 0x20);
        if (digit >= '0' && digit <= '9')
            value = value * 16 + static_cast<unsigned>(digit - '0');
        else if (lower >= 'a' && lower <= 'f')
            value = value * 16 + static_cast<unsigned>(lower - 'a' + 10);
        else
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// "#rrggbb" (opaque) or "#rrggbbaa" into the entry's colour.
bool readColour(std::string_view text, skin::PaletteEntry &entry)
{
    if (!text.starts_with('#') || (text.size() != 7 && text.size() != 9))
        return false;
    std::uint8_t *const components[] = {&entry.red, &entry.green, &entry.blue, &entry.alpha};
    entry.alpha = 0xFF;
    for (std::size_t at = 1, component = 0; at < text.size(); at += 2, ++component) {
        const std::optional<std::uint8_t> value = hexByte(text.substr(at, 2));
        if (!value)
            return false;
        *components[component] = *value;
    }
    return true;
}

std::optional<skin::PaletteEntry> readEntry(const std::string &line)
{
    std::istringstream fields(line);
    std::string role, group, colour, extra;
    if (!(fields >> role >> group >> colour) || (fields >> extra))
        return std::nullopt;
    const std::optional<std::uint8_t> roleIndex = indexOf(skin::kPaletteRoles, role);
    const std::optional<std::uint8_t> groupIndex = indexOf(kGroupNames, group);
    skin::PaletteEntry entry;
    if (!roleIndex || !groupIndex || !readColour(colour, entry))
        return std::nullopt;
    entry.role = *roleIndex;
    entry.group = static_cast<skin::PaletteGroup>(*groupIndex);
    return entry;
}

bool isSkipped(const std::string &line)
{
    const std::size_t first = line.find_first_not_of(" \t\r\f\v");
    return first == std::string::npos || line[first] == '#';
}

bool readPalette(const char *path, std::vector<skin::PaletteEntry> &palette)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (isSkipped(line))
            continue;
        const std::optional<skin::PaletteEntry> entry = readEntry(line);
        if (!entry) {
            std::fprintf(stderr, "%s: cannot read \"%s\"\n", path, line.c_str());
            return false;
        }
        palette.push_back(*entry);
    }
    return true;
}

bool readStyleSheet(const char *path, std::string &styleSheet)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    styleSheet.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool writeBlock(const char *path, const std::vector<std::uint8_t> &block)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(block.data()),
               static_cast<std::streamsize>(block.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot be written\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PALETTE STYLE_SHEET OUTPUT\n", argv[0]);
        return 2;
    }
    skin::Skin skin;
    if (!readPalette(argv[1], skin.palette) || !readStyleSheet(argv[2], skin.styleSheet))
        return 1;
    const std::vector<std::uint8_t> block = skin::WriteSkin(skin);
    if (!skin::ParseSkin(block.data(), block.size())) {
        std::fprintf(stderr, "%s: the skin does not fit the format\n", argv[2]);
        return 1;
    }
    return writeBlock(argv[3], block) ? 0 : 1;
}
