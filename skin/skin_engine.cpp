// The skin engine: SkinH_AttachRes reads a skin block and gives the running
// QApplication its look (the Fusion style, the skin's palette and its style
// sheet). The library must never be unloaded once it has styled the
// application, so it is linked with -z nodelete, and every string it hands to
// Qt is allocated rather than pointing into this library's constant data.

#include "skin_format.h"

#include <QApplication>
#include <QPalette>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <array>
#include <cstdint>

namespace {

enum AttachResult : std::int32_t {
    kApplied = 0,
    kNotASkin = 1,
    kNoApplication = 2,
    kNoStyle = 3,
};

constexpr std::array<QPalette::ColorRole, static_cast<std::size_t>(skin::PaletteRole::Count)>
    kQtRoles = {
        QPalette::WindowText,    QPalette::Button,
        QPalette::Light,         QPalette::Midlight,
        QPalette::Dark,          QPalette::Mid,
        QPalette::Text,          QPalette::BrightText,
        QPalette::ButtonText,    QPalette::Base,
        QPalette::Window,        QPalette::Shadow,
        QPalette::Highlight,     QPalette::HighlightedText,
        QPalette::Link,          QPalette::LinkVisited,
        QPalette::AlternateBase, QPalette::ToolTipBase,
        QPalette::ToolTipText,   QPalette::PlaceholderText,
};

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
        const QPalette::ColorRole role = kQtRoles[static_cast<std::size_t>(entry.role)];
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
