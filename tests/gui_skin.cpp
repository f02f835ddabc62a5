// The real skin engine, config/SkinH_EL.dll, called through dlopen: it takes
// the program's EmbeddedSkin, refuses bytes that are not a skin, and leaves
// the colours and fonts that widgets set for themselves alone.

#include "embedded_skin.h"
#include "test_names.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using AttachFunction = std::int32_t(const void *, std::int32_t, const char *, std::int32_t,
                                    std::int32_t, std::int32_t);

// The engine library under the build folder; the probe below is a helper program from the test
// build.
const char *const kEnginePath = NORVASK_BUILD_DIR "/config/SkinH_EL.dll";
const char *const kProbePath = NORVASK_TEST_BINARY_DIR "/skin_fixtures/skin_probe";

// Header layout as makeSkin writes it: 4 magic bytes, a 2-byte version, a 2-byte entry count and a
// 4-byte style sheet length, all little-endian.
constexpr std::size_t kHeaderSize = 12;
// Each palette entry is role, group, then red, green, blue and alpha, as windowColourOf reads it.
constexpr std::size_t kEntrySize = 6;
constexpr std::uint8_t kWindowRole = 10; // the format's number for QPalette::Window

// Writes the low count bytes of value, least significant first; for example 0x0102 with count 2
// gives 02 01. The block must already hold at + count bytes, since nothing is resized here.
void putLe(ByteBlock &bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A skin in the engine's format: header, palette entries, style sheet.
ByteBlock makeSkin(const std::vector<std::array<std::uint8_t, 6>> &entries,
                   const std::string &styleSheet)
{
    // The header is zero-filled, then filled in; the entries follow it, then the style sheet bytes
    // with no terminator.
    ByteBlock bytes(kHeaderSize);
    std::memcpy(bytes.data(), "NVSK", 4);
    putLe(bytes, 4, 1, 2);
    putLe(bytes, 6, static_cast<std::uint32_t>(entries.size()), 2);
    putLe(bytes, 8, static_cast<std::uint32_t>(styleSheet.size()), 4);
    for (const auto &entry : entries)
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.insert(bytes.end(), styleSheet.begin(), styleSheet.end());
    return bytes;
}

// The colour the skin gives the Window role of every group.
std::optional<QColor> windowColourOf(const ByteBlock &skin)
{
    // The entry count from bytes 6 and 7; the block must hold that many entries after the header,
    // since nothing checks its length.
    const std::size_t count = skin[6] | (skin[7] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *entry = skin.data() + kHeaderSize + i * kEntrySize;
        // Only an entry with group 0 is matched; the first such Window entry wins, and nullopt
        // means the skin has none.
        if (entry[0] == kWindowRole && entry[1] == 0)
            return QColor(entry[2], entry[3], entry[4], entry[5]);
    }
    return std::nullopt;
}

// Loads the engine afresh for each test and looks up SkinH_AttachRes. It saves the application's
// style, palette and style sheet, and TearDown puts them back.
class SkinEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves all symbols at load, so a library that cannot be fully resolved fails
        // here rather than during a call.
        m_engine = ::dlopen(kEnginePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_engine, nullptr) << ::dlerror();
        m_attach = reinterpret_cast<AttachFunction *>(::dlsym(m_engine, "SkinH_AttachRes"));
        ASSERT_NE(m_attach, nullptr);
        m_styleName = QApplication::style()->name();
        m_palette = QApplication::palette();
        m_styleSheet = qApp->styleSheet();
    }
    // Other tests in this program expect the plain look.
    void TearDown() override
    {
        qApp->setStyleSheet(m_styleSheet);
        QApplication::setStyle(m_styleName);
        QApplication::setPalette(m_palette);
        // dlopen may have failed in SetUp, which leaves the handle null.
        if (m_engine != nullptr)
            ::dlclose(m_engine);
    }

    std::int32_t attach(const ByteBlock &skin)
    {
        // Only the block and its size are given; the other four arguments are null or zero. A
        // result of 0 is what the tests treat as acceptance.
        return m_attach(skin.data(), static_cast<std::int32_t>(skin.size()), nullptr, 0, 0, 0);
    }

    void *m_engine = nullptr;
    AttachFunction *m_attach = nullptr;
    QString m_styleName;
    QPalette m_palette;
    QString m_styleSheet;
};

TEST_F(SkinEngine, AppliesTheEmbeddedSkin)
{
    const ByteBlock &skin = EmbeddedSkin();
    ASSERT_EQ(attach(skin), 0);

    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
    const std::optional<QColor> window = windowColourOf(skin);
    ASSERT_TRUE(window);
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Window), *window);
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Window), *window);
}

TEST_F(SkinEngine, AppliesAHandMadeSkin)
{
    const std::string sheet = "QPushButton { padding: 9px; }";
    // One entry gives Window in group 2 the colour 12 34 56 with alpha ff.
    ASSERT_EQ(attach(makeSkin({{kWindowRole, 2, 0x12, 0x34, 0x56, 0xff}}, sheet)), 0);
    EXPECT_EQ(qApp->styleSheet(), QString::fromLatin1(sheet.c_str()));
    // Group 2 reaches the Inactive group only; the Active Window colour stays different.
    EXPECT_EQ(QApplication::palette().color(QPalette::Inactive, QPalette::Window),
              QColor(0x12, 0x34, 0x56));
    EXPECT_NE(QApplication::palette().color(QPalette::Active, QPalette::Window),
              QColor(0x12, 0x34, 0x56));
}

TEST_F(SkinEngine, SwitchesToTheFusionStyle)
{
    // Starting from the Windows style makes the switch visible.
    QApplication::setStyle(QStringLiteral("Windows"));
    ASSERT_EQ(QApplication::style()->name(), QStringLiteral("windows"));
    // Without a style sheet the application's style is the base style itself.
    ASSERT_EQ(attach(makeSkin({}, "")), 0);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}

// The bytes are built by a function at test time, so each case starts from a fresh copy of the
// embedded skin.
struct BadSkin
{
    const char *name;
    std::function<ByteBlock()> make;
};

// A copy of the embedded skin with the byte at index at replaced; at must lie inside the block.
ByteBlock changed(std::size_t at, std::uint8_t value)
{
    ByteBlock skin = EmbeddedSkin();
    skin[at] = value;
    return skin;
}

// The length cases show that the block must be exactly as long as its header says. Index 11 is the
// top byte of the style sheet length, so 0x7f there makes the length at least 0x7f000000. Indexes
// 12 and 13 are the first entry's role and group bytes. The zero-byte case passes 21 as the length
// so the NUL stays inside the sheet.
const BadSkin kBadSkins[] = {
    {"garbage", [] { return ByteBlock{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
    {"empty", [] { return ByteBlock{}; }},
    {"header only", [] { return ByteBlock(EmbeddedSkin().begin(), EmbeddedSkin().begin() + 12); }},
    {"one byte short", [] { return ByteBlock(EmbeddedSkin().begin(), EmbeddedSkin().end() - 1); }},
    {"one byte more",
     [] {
         ByteBlock skin = EmbeddedSkin();
         skin.push_back(' ');
         return skin;
     }},
    {"other magic", [] { return changed(0, 'X'); }},
    {"version 2", [] { return changed(4, 2); }},
    {"unknown role", [] { return changed(kHeaderSize, 200); }},
    {"unknown group", [] { return changed(kHeaderSize + 1, 4); }},
    {"style sheet length beyond the block", [] { return changed(11, 0x7f); }},
    {"zero byte in the style sheet",
     [] { return makeSkin({}, std::string("QWidget {}\0 QLabel {}", 21)); }},
    {"style sheet not UTF-8", [] { return makeSkin({}, "QWidget { } \xff\xfe"); }},
};

class SkinEngineRefuses : public SkinEngine, public testing::WithParamInterface<BadSkin>
{
};

// Besides a nonzero result, a refused skin must leave both the style sheet and the Window colour
// as they were.
TEST_P(SkinEngineRefuses, BytesThatAreNotASkin)
{
    const QString sheetBefore = qApp->styleSheet();
    const QColor windowBefore = QApplication::palette().color(QPalette::Window);

    EXPECT_NE(attach(GetParam().make()), 0);
    EXPECT_EQ(qApp->styleSheet(), sheetBefore);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), windowBefore);
}

INSTANTIATE_TEST_SUITE_P(BadSkins, SkinEngineRefuses, testing::ValuesIn(kBadSkins), ByCaseName());

// Refused cases: a null block with size 0, a null block with size 100, and a valid block with size
// -1.
TEST_F(SkinEngine, RefusesANullBlockAndANegativeSize)
{
    EXPECT_NE(m_attach(nullptr, 0, nullptr, 0, 0, 0), 0);
    EXPECT_NE(m_attach(nullptr, 100, nullptr, 0, 0, 0), 0);
    EXPECT_NE(m_attach(EmbeddedSkin().data(), -1, nullptr, 0, 0, 0), 0);
}

TEST_F(SkinEngine, RefusesAProcessWithoutQApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string skinFile = dir.filePath(QStringLiteral("skin.bin")).toStdString();
    const ByteBlock &skin = EmbeddedSkin();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the probe starts.
    std::ofstream(skinFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(skin.data()),
               static_cast<std::streamsize>(skin.size()));

    // Runs the probe once per mode argument, reading its exit code as the engine's answer. The
    // probe uses exit code 100 for its own failure, so that code does not count as a refusal.
    for (const char *application : {"none", "core"}) {
        QProcess probe;
        probe.start(QString::fromLatin1(kProbePath),
                    {QString::fromLatin1(kEnginePath), QString::fromStdString(skinFile),
                     QString::fromLatin1(application)});
        ASSERT_TRUE(probe.waitForFinished(30000)) << application;
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << application;
        const int answer = probe.exitCode();
        EXPECT_NE(answer, 0) << application;
        EXPECT_NE(answer, 100) << application << ": the probe itself failed";
    }
}

// The window sets these itself: the red bold captions, the bold text boxes,
// and a text box whose background is the button face.
TEST_F(SkinEngine, LeavesTheWidgetsOwnColoursAndFonts)
{
    QWidget page;
    page.resize(400, 300);
    auto *caption = new QLabel(QStringLiteral("关于我："), &page);
    caption->setObjectName(QStringLiteral("透明标签6"));
    QPalette red = caption->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    caption->setPalette(red);
    QFont bold21 = caption->font();
    bold21.setPixelSize(21);
    bold21.setBold(true);
    caption->setFont(bold21);

    auto *about = new QPlainTextEdit(QStringLiteral(" "), &page);
    about->setObjectName(QStringLiteral("编辑框1"));
    about->setGeometry(10, 50, 200, 100);
    about->setFont(bold21);
    QPalette face = about->palette();
    const QColor buttonFace(0xf0, 0xe0, 0xd0);
    face.setColor(QPalette::Base, buttonFace);
    about->setPalette(face);

    auto *url = new QLineEdit(&page);
    url->setGeometry(10, 160, 200, 24);

    // The skin is applied after the widgets have set their own palette and fonts, and the page is
    // shown and exposed so that grab() renders real pixels.
    ASSERT_EQ(attach(EmbeddedSkin()), 0);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(caption->font().bold());
    EXPECT_EQ(caption->font().pixelSize(), 21);
    EXPECT_TRUE(about->font().bold());
    EXPECT_EQ(about->font().pixelSize(), 21);
    const QImage aboutImage = about->grab().toImage();
    // A point in the lower middle of the text box, away from its single space of text, must show
    // the box's own Base colour.
    EXPECT_EQ(aboutImage.pixelColor(aboutImage.width() / 2, aboutImage.height() - 10), buttonFace);
    const QImage urlImage = url->grab().toImage();
    // The url box sets no palette, so a point near its right edge must show the application's Base
    // colour.
    EXPECT_EQ(urlImage.pixelColor(urlImage.width() - 10, urlImage.height() / 2),
              QApplication::palette().color(QPalette::Base));
}

} // namespace
