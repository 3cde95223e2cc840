// Draws the program's picture (an SVG file) as square PNG files for the icon
// theme's fixed sizes, at build time.
//   RenderIcon <picture.svg> <output folder> <icon name> <size>...
// writes <output folder>/<size>x<size>/<icon name>.png for each size.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: RenderIcon <picture.svg> <output folder> <icon name> <size>...\n");
        return 2;
    }
    const QString picture = arguments[1];
    const QString name = arguments[3];
    for (qsizetype i = 4; i < arguments.size(); ++i) {
        const int size = arguments[i].toInt();
        QImageReader reader(picture, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        const QString folder = QStringLiteral("%1/%2x%2").arg(arguments[2]).arg(size);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (size <= 0 || image.isNull() || !QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "RenderIcon: cannot draw %s at %d: %s\n", qPrintable(picture), size,
                         qPrintable(reader.errorString()));
            return 1;
        }
    }
    return 0;
}
