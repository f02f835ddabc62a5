// Reads a skin block; every length is checked against the block's size before
// a byte behind it is touched.

#include "skin_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace skin {
namespace {

// Little-endian, so the byte at `at` is the low one: {0x01, 0x00} reads as 1. The caller must have
// checked that two bytes lie behind `at`.
std::uint16_t readUint16(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Same byte order over four bytes. Each byte is widened before its shift, so the top byte's shift
// by 24 stays unsigned.
std::uint32_t readUint32(const std::uint8_t *at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::optional<PaletteEntry> readPaletteEntry(const std::uint8_t *at)
{
    // A role past the table's 20 names, or a group at or past Count, rejects the entry. This lets
    // qtRole and kQtGroups index without a range check.
    if (at[0] >= kPaletteRoles.size() || at[1] >= static_cast<std::uint8_t>(PaletteGroup::Count))
        return std::nullopt;
    return PaletteEntry{at[0], static_cast<PaletteGroup>(at[1]), at[2], at[3], at[4], at[5]};
}

// Writes the lowest `bytes` bytes of value, low byte first, as the readers expect; any higher
// bytes are dropped.
void appendLittleEndian(std::vector<std::uint8_t> &block, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        block.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

} // namespace

std::optional<Skin> ParseSkin(const void *data, std::size_t size)
{
    // The whole header must be present before any of its fields is read.
    if (data == nullptr || size < kHeaderSize)
        return std::nullopt;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || readUint16(bytes + 4) != kFormatVersion)
        return std::nullopt;
    const std::size_t entryCount = readUint16(bytes + 6);
    const std::size_t styleSheetSize = readUint32(bytes + 8);
    // The style sheet limit is tested first, which keeps the sum from overflowing. The size must
    // match exactly: N = 2 and L = 10 need 12 + 12 + 10 = 34 bytes, so trailing bytes are refused.
    if (styleSheetSize > kMaxStyleSheetSize ||
        size != kHeaderSize + entryCount * kPaletteEntrySize + styleSheetSize)
        return std::nullopt;

    Skin skin;
    const std::uint8_t *at = bytes + kHeaderSize;
    for (std::size_t i = 0; i < entryCount; ++i, at += kPaletteEntrySize) {
        const std::optional<PaletteEntry> entry = readPaletteEntry(at);
        if (!entry)
            return std::nullopt;
        skin.palette.push_back(*entry);
    }
    // Since the style sheet carries its own length, a zero byte anywhere inside it rejects the
    // skin.
    if (std::find(at, at + styleSheetSize, 0) != at + styleSheetSize)
        return std::nullopt;
    skin.styleSheet.assign(reinterpret_cast<const char *>(at), styleSheetSize);
    return skin;
}

std::vector<std::uint8_t> WriteSkin(const Skin &skin)
{
    std::vector<std::uint8_t> block(std::begin(kMagic), std::end(kMagic));
    appendLittleEndian(block, kFormatVersion, 2);
    // The count and the length go into the header at offsets 6 and 8, ahead of the data they
    // describe.
    appendLittleEndian(block, static_cast<std::uint32_t>(skin.palette.size()), 2);
    appendLittleEndian(block, static_cast<std::uint32_t>(skin.styleSheet.size()), 4);
    for (const PaletteEntry &entry : skin.palette) {
        block.insert(block.end(), {entry.role, static_cast<std::uint8_t>(entry.group), entry.red,
                                   entry.green, entry.blue, entry.alpha});
    }
    block.insert(block.end(), skin.styleSheet.begin(), skin.styleSheet.end());
    return block;
}

} // namespace skin
