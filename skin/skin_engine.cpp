// The skin engine: SkinH_AttachRes reads a skin block and gives the running
// QApplication its look (the Fusion style, the skin's palette and its style
// sheet). The library must never be unloaded once it has styled the
// application, so it is linked with -z nodelete, and every string it hands to
// Qt is allocated rather than pointing into this library's constant data.

#include "skin_format.h"

#include <QApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <array>
#include <cstdint>
#include <string>

namespace {

enum AttachResult : std::int32_t {
    kApplied = 0,
    kNotASkin = 1,
    kNoApplication = 2,
    kNoStyle = 3,
};

// Qt's role for each role of the format, found by its name.
QPalette::ColorRole qtRole(std::uint8_t role)
{
    static const auto kQtRoles = [] {
        const QMetaEnum qtRoles = QMetaEnum::fromType<QPalette::ColorRole>();
        std::array<QPalette::ColorRole, skin::kPaletteRoles.size()> roles{};
        for (std::size_t i = 0; i < roles.size(); ++i) {
            const std::string name(skin::kPaletteRoles[i]);
            roles[i] = static_cast<QPalette::ColorRole>(qtRoles.keyToValue(name.c_str()));
        }
        return roles;
    }();
    return kQtRoles[role];
}

constexpr std::array<QPalette::ColorGroup, 3> kQtGroups = {QPalette::Active, QPalette::Inactive,
                                                           QPalette::Disabled};

std::optional<QString> decodeUtf8(const std::string &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QPalette buildPalette(const QStyle &style, const std::vector<skin::PaletteEntry> &entries)
{
    QPalette palette = style.standardPalette();
    for (const skin::PaletteEntry &entry : entries) {
        const QColor colour(entry.red, entry.green, entry.blue, entry.alpha);
        const QPalette::ColorRole role = qtRole(entry.role);
        if (entry.group == skin::PaletteGroup::All)
            palette.setColor(role, colour);
        else
            palette.setColor(kQtGroups[static_cast<std::size_t>(entry.group) - 1], role, colour);
    }
    return palette;
}

} // namespace

// The text and the three integers are reserved: callers pass null and 0.
extern "C" __attribute__((visibility("default"))) std::int32_t
SkinH_AttachRes(const void *data, std::int32_t size, const char * /*text*/, std::int32_t,
                std::int32_t, std::int32_t)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread())
        return kNoApplication;
    if (size < 0)
        return kNotASkin;
    const std::optional<skin::Skin> skin = skin::ParseSkin(data, static_cast<std::size_t>(size));
    if (!skin)
        return kNotASkin;
    const std::optional<QString> styleSheet = decodeUtf8(skin->styleSheet);
    if (!styleSheet)
        return kNotASkin;
    QStyle *style = QStyleFactory::create(QString::fromLatin1("Fusion"));
    if (style == nullptr)
        return kNoStyle;

    QApplication::setStyle(style);
    QApplication::setPalette(buildPalette(*style, skin->palette));
    application->setStyleSheet(*styleSheet);
    return kApplied;
}
