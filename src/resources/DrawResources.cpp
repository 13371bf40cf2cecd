// Draws the program's icon (16, 24, 32 and 48 pixels, PNG and one multi-size .ico) and the two
// arrow glyphs of the conversion buttons (24-bit bitmaps, 24 x 24 and 48 x 48) into a folder:
//     draw_resources <folder>
// The images are committed; run this again only to change them.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QtMath>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMaster = 384;  // the icon is drawn once at this size and scaled down

// A gear wheel of `teeth` teeth around centre, outer radius r, with a hole in the middle.
QPainterPath GearPath(QPointF centre, qreal r, int teeth) {
    const qreal root = r * 0.78;
    QPolygonF outline;
    for (int i = 0; i < teeth; ++i) {
        const qreal step = 2 * M_PI / teeth;
        const qreal a = i * step - M_PI / 2;
        // Each tooth: a flat top and sloping sides, the gaps at root radius.
        const qreal angles[] = {a - step * 0.30, a - step * 0.18, a + step * 0.18, a + step * 0.30};
        const qreal radii[] = {root, r, r, root};
        for (int k = 0; k < 4; ++k) {
            outline << centre + QPointF(radii[k] * qCos(angles[k]), radii[k] * qSin(angles[k]));
        }
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    path.addEllipse(centre, r * 0.30, r * 0.30);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// A block arrow pointing right, its tip at (right, midY).
QPolygonF RightArrow(qreal left, qreal right, qreal midY, qreal shaftHalf, qreal headHalf,
                     qreal headLength) {
    const qreal neck = right - headLength;
    return QPolygonF({{left, midY - shaftHalf},
                      {neck, midY - shaftHalf},
                      {neck, midY - headHalf},
                      {right, midY},
                      {neck, midY + headHalf},
                      {neck, midY + shaftHalf},
                      {left, midY + shaftHalf}});
}

QImage DrawIconMaster() {
    QImage image(kMaster, kMaster, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = kMaster;

    // The blue gear, a little up and left so that the arrow has room in the lower right.
    const QPointF centre(s * 0.44, s * 0.44);
    const QPainterPath gear = GearPath(centre, s * 0.42, 9);
    QRadialGradient blue(centre - QPointF(s * 0.12, s * 0.12), s * 0.55);
    blue.setColorAt(0, QColor(110, 170, 255));
    blue.setColorAt(1, QColor(20, 70, 170));
    p.setPen(QPen(QColor(10, 40, 110), s * 0.025));
    p.setBrush(blue);
    p.drawPath(gear);

    // The green arrow across the lower right part, with a soft shadow beneath.
    const QPolygonF arrow = RightArrow(s * 0.30, s * 0.97, s * 0.76, s * 0.085, s * 0.20, s * 0.26);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPolygon(arrow.translated(s * 0.015, s * 0.03));
    QLinearGradient green(0, s * 0.56, 0, s * 0.96);
    green.setColorAt(0, QColor(130, 235, 100));
    green.setColorAt(1, QColor(30, 160, 40));
    p.setPen(QPen(QColor(10, 90, 20), s * 0.025, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(green);
    p.drawPolygon(arrow);
    return image;
}

// The glyph of a conversion button: a bright green block arrow with a dark green outline and a
// dark grey shadow along its lower edge, the full width of the image, on RGB (200, 200, 200),
// the colour the button draws transparent. Drawn pixel by pixel, without smoothing, so that
// no pixel mixes the background into the arrow; at scale 2 the same arrow is drawn anew at
// 48 by 48 pixels (its outline and shadow two pixels wide), not enlarged.
QImage DrawGlyph(bool pointsRight, int scale) {
    const int size = 24 * scale;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    const QColor fill(0, 230, 0);
    const QColor outline(0, 100, 0);
    const QColor shadow(64, 64, 64);

    // At scale 1: rows 3..20 hold the head, rows 8..15 the shaft; the tip is the last column.
    auto inside = [scale, size](int x, int y) {
        const int neck = 12 * scale;
        if (x < 0 || y < 0 || x >= size || y >= size) return false;
        if (x < neck) return y >= 8 * scale && y <= 16 * scale - 1;
        // The head narrows by one row at the top and bottom for each column towards the tip.
        const int inset = (x - neck) * 17 / 22;
        return y >= 3 * scale + inset && y <= 21 * scale - 1 - inset;
    };
    auto set = [&](int x, int y, const QColor& c) {
        if (x >= 0 && x < size && y >= 0 && y < size)
            image.setPixelColor(pointsRight ? x : size - 1 - x, y, c);
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool under = false;
            for (int k = 1; k <= scale; ++k)
                under = under || inside(x, y - k);
            if (!inside(x, y) && under) set(x, y, shadow);
        }
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y)) continue;
            bool edge = x < scale || x >= size - scale;
            for (int k = 1; k <= scale; ++k) {
                edge = edge || !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) ||
                       !inside(x, y + k);
            }
            set(x, y, edge ? outline : fill);
        }
    }
    return image;
}

void Append16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Append32(std::vector<char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A Windows icon file holding each image as a 32-bit bitmap with alpha and its AND mask, the
// form every Windows resource compiler accepts.
std::vector<char> IcoFile(const std::vector<QImage>& images) {
    std::vector<std::vector<char>> bodies;
    for (const QImage& source : images) {
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        const int w = image.width();
        const int h = image.height();
        const int maskStride = ((w + 31) / 32) * 4;
        std::vector<char> body;
        Append32(body, 40);  // BITMAPINFOHEADER
        Append32(body, w);
        Append32(body, 2 * h);  // colour rows and mask rows
        Append16(body, 1);
        Append16(body, 32);
        Append32(body, 0);
        Append32(body, w * h * 4 + maskStride * h);
        for (int i = 0; i < 4; ++i)
            Append32(body, 0);
        for (int y = h - 1; y >= 0; --y) {  // bottom row first
            for (int x = 0; x < w; ++x)
                Append32(body, image.pixel(x, y));  // BGRA in memory
        }
        for (int y = h - 1; y >= 0; --y) {
            std::vector<char> row(maskStride, 0);
            for (int x = 0; x < w; ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
            body.insert(body.end(), row.begin(), row.end());
        }
        bodies.push_back(std::move(body));
    }
    std::vector<char> out;
    Append16(out, 0);
    Append16(out, 1);  // icon
    Append16(out, static_cast<std::uint16_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<char>(images[i].width()));
        out.push_back(static_cast<char>(images[i].height()));
        out.push_back(0);  // no palette
        out.push_back(0);
        Append16(out, 1);   // planes
        Append16(out, 32);  // bits per pixel
        Append32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Append32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool Save(const QImage& image, const QString& path, const char* format = "PNG") {
    if (image.save(path, format)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_resources <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';

    const QImage master = DrawIconMaster();
    std::vector<QImage> icons;
    bool ok = true;
    for (int size : {48, 32, 24, 16}) {
        QImage icon = master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ok = Save(icon, folder + QString("corvalen-%1.png").arg(size)) && ok;
        icons.push_back(icon);
    }
    // The glyphs as 24-bit Windows bitmaps, their background the bottom-left pixel's colour,
    // at 24 pixels and at twice that ("-2x") for screens of twice the density.
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? ".bmp" : "-2x.bmp";
        for (bool right : {true, false}) {
            const QString name = right ? "arrow-right" : "arrow-left";
            ok = Save(DrawGlyph(right, scale).convertToFormat(QImage::Format_RGB888),
                      folder + name + suffix, "BMP") &&
                 ok;
        }
    }

    const std::vector<char> ico = IcoFile(icons);
    QFile file(folder + "corvalen.ico");
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(ico.data(), static_cast<qint64>(ico.size())) !=
            static_cast<qint64>(ico.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}
