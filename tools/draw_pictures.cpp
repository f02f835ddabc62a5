// Draws the program's pictures (the about page's two pictures and the window
// icon) as PNG files into the folder given on the command line.

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// One palette for all three pictures, so the icon and the about picture's mark match.
const QColor kInk(0x24, 0x3b, 0x55);
const QColor kSky(0x3d, 0x8b, 0xd4);
const QColor kLeaf(0x4c, 0xaf, 0x7a);

// A magnifier over a page of listed addresses: the program's mark.
void drawMark(QPainter &p, QRectF box)
{
    // The mark is drawn on a 100-unit square scaled to the box's width: a 160 box gives s = 1.6,
    // so the lens centre (58, 56) lands at (140.8, 141.6). Save and restore keep the transform and
    // pens from reaching the caller.
    const qreal s = box.width() / 100.0;
    p.save();
    p.translate(box.topLeft());
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawRoundedRect(QRectF(8, 6, 62, 80), 6, 6);
    p.setBrush(kSky.lighter(150));
    // Five bars 13 units apart; the odd rows are shorter, 36 against 46, like ragged lines of
    // text.
    for (int row = 0; row < 5; ++row)
        p.drawRoundedRect(QRectF(16, 16 + row * 13, row % 2 ? 36 : 46, 6), 3, 3);
    QPen rim(kInk, 7);
    rim.setCapStyle(Qt::RoundCap);
    p.setPen(rim);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(58, 56), 22, 22);
    // The handle starts at the rim at 45 degrees: 58 + 22 × cos 45° ≈ 73.6, hence 74.
    p.drawLine(QPointF(74, 72), QPointF(92, 90));
    p.restore();
}

QImage aboutPicture()
{
    QImage image(256, 284, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 284);
    sky.setColorAt(0, kSky.lighter(130));
    sky.setColorAt(1, kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(8, 8, 240, 268), 24, 24);
    drawMark(p, QRectF(48, 52, 160, 160));
    p.setBrush(QColor(255, 255, 255, 200));
    // The dots sit at x 104, 128 and 152, centred on 128, half the 256 width.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(104 + i * 24, 242), 6, 6);
    return image;
}

QImage donationPicture()
{
    QImage image(259, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(130, 130), 130);
    glow.setColorAt(0, QColor(0xfd, 0xf6, 0xe3));
    glow.setColorAt(1, QColor(0xf3, 0xe2, 0xc0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF(4, 4, 251, 252));
    // A cup of tea with its steam.
    p.setBrush(kLeaf);
    QPainterPath cup;
    // The rim runs from x 62 to 178 at y 120, then two curves mirrored about x 120 meet at the
    // bottom (120, 200).
    cup.moveTo(62, 120);
    cup.lineTo(178, 120);
    cup.cubicTo(176, 180, 150, 200, 120, 200);
    cup.cubicTo(90, 200, 64, 180, 62, 120);
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kLeaf, 9, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: starting at six o'clock and sweeping 180
    // counterclockwise draws the right half of a circle centred at (184, 150), just past the rim
    // at 178.
    p.drawArc(QRectF(164, 130, 40, 40), -90 * 16, 180 * 16);
    p.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(52, 214), QPointF(188, 214));
    p.setPen(QPen(QColor(0x9a, 0xa5, 0xb1), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        QPainterPath steam;
        // The wisps sit at x 94, 120 and 146, centred on the cup's middle, and each is an S-curve
        // rising from 104 to 56.
        const qreal x = 94 + i * 26;
        steam.moveTo(x, 104);
        steam.cubicTo(x - 12, 88, x + 12, 76, x, 56);
        p.drawPath(steam);
    }
    return image;
}

QImage programIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kSky);
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);
    drawMark(p, QRectF(4, 4, 56, 56));
    return image;
}

bool save(const QImage &image, const QDir &folder, const char *name)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and any missing parents; if this fails, it shows up as a failed save.
    folder.mkpath(QStringLiteral("."));
    // && stops at the first failure, so the later pictures are not written; main then returns 1,
    // and 2 for wrong usage.
    const bool ok = save(aboutPicture(), folder, "about.png") &&
                    save(donationPicture(), folder, "donation.png") &&
                    save(programIcon(), folder, "icon.png");
    return ok ? 0 : 1;
}
