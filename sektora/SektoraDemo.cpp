/*
 * Fills a section folder with sample profiles and their pictures, and puts a shell script that
 * plays the profile program into the suite's bin folder. The table of profiles drives the filling:
 * each picture is drawn in memory, encoded as PNG and written before its profile. Files that exist
 * are kept, so a repeated call adds just what is missing. The first failure ends the call with an
 * error text and leaves the files already written in place.
 */
#include "sektora/SektoraDemo.h"

#include "base/AtomicFile.h"
#include "suite/settings/SuiteHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace sektora {
namespace {

// The name is the base of both files, so I200 gives I200.png and I200.dsd. A shape letter that
// drawProfilePicture does not know would give a picture with the axes alone.
const DemoProfile kProfiles[] = {
    {"I200", "I", "[Profil]\nName=I200\nReihe=IPE\nh=200\nb=100\ntw=5.6\ntf=8.5\nr=12\nWerkstoff=S235\n"},
    {"U160", "U", "[Profil]\nName=U160\nReihe=UPN\nh=160\nb=65\ntw=7.5\ntf=10.5\nr=10.5\nWerkstoff=S235\n"},
    {"L100x10", "L", "[Profil]\nName=L100x10\nReihe=L\nh=100\nb=100\nt=10\nr=12\nWerkstoff=S235\n"},
    {"ROHR168", "O", "[Profil]\nName=ROHR168\nReihe=RO\nd=168.3\nt=8\nWerkstoff=S355\n"},
    {"OHNEBILD", nullptr, "[Profil]\nName=OHNEBILD\nReihe=frei\nh=120\nb=60\nt=6\nWerkstoff=S235\n"},
};

constexpr char kScript[] = R"sh(#!/bin/sh
# Stand-in for the suite's profile program in a demo home.
# With a folder: a sample profile is copied in as NEU<n> (its preview first, then the profile,
# each under a hidden name and renamed into place). With a profile file: the call is logged and
# the profile's preview opened with xdg-open when there is one.
root=$(cd "$(dirname "$0")/.." && pwd)
printf '%s %s\n' "$(date '+%F %T')" "$*" >> "$root/sektora-demo.log"
target=$1
if [ -d "$target" ]; then
    n=1
    while [ -e "$target/NEU$n.dsd" ]; do n=$((n + 1)); done
    if [ -f "$root/bin/sektora-sample.png" ]; then
        cp "$root/bin/sektora-sample.png" "$target/.NEU$n.png.part" && mv "$target/.NEU$n.png.part" "$target/NEU$n.png"
    fi
    if [ -f "$root/bin/sektora-sample.dsd" ]; then
        cp "$root/bin/sektora-sample.dsd" "$target/.NEU$n.dsd.part"
    else
        printf '[Profil]\nName=NEU%s\n' "$n" > "$target/.NEU$n.dsd.part"
    fi
    mv "$target/.NEU$n.dsd.part" "$target/NEU$n.dsd"
    exit 0
fi
base=${target%.*}
for ext in jpg jpeg bmp gif png tif tiff; do
    if [ -f "$base.$ext" ]; then
        if command -v xdg-open >/dev/null 2>&1; then exec xdg-open "$base.$ext"; fi
        break
    fi
done
exit 0
)sh";

// An existing file counts as success whatever it contains; error is set only when the write fails.
bool writeIfMissing(const QString& path, const QByteArray& content, QString& error)
{
    if (QFileInfo::exists(path)) return true;
    QString why;
    if (!suite::writeFileAtomically(path, content, &why)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

// Encoding into memory lets pictures take the same atomic write as the text files.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The pointer leads to a static table, so the caller must not free it and may keep it.
const DemoProfile* demoProfiles(int& count)
{
    count = int(std::size(kProfiles));
    return kProfiles;
}

QImage drawProfilePicture(const QString& shape, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the default side of 480 one unit is 20 pixels, so the I's flanges are 240 pixels wide.
    // The pens scale with it too, but never get thinner than one pixel.
    const double u = side / 24.0;   // the drawing's unit: the picture is 24 units wide
    const QColor steel(70, 90, 120);
    const QColor edge(30, 40, 60);
    painter.setPen(QPen(edge, std::max(1.0, u / 6)));
    painter.setBrush(steel);
    QPainterPath path;
    if (shape == QLatin1String("I")) {
        path.addRect(QRectF(6 * u, 3 * u, 12 * u, 2 * u));     // top flange
        path.addRect(QRectF(11.2 * u, 5 * u, 1.6 * u, 14 * u)); // web
        path.addRect(QRectF(6 * u, 19 * u, 12 * u, 2 * u));    // bottom flange
        // simplified() merges the three rectangles into one outline; drawn singly, they would show
        // edge lines where the web meets the flanges.
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path.simplified());
    } else if (shape == QLatin1String("U")) {
        path.addRect(QRectF(8 * u, 3 * u, 2.2 * u, 18 * u));
        path.addRect(QRectF(8 * u, 3 * u, 8 * u, 2.4 * u));
        path.addRect(QRectF(8 * u, 18.6 * u, 8 * u, 2.4 * u));
        // These rectangles overlap at the corners. The winding rule counts an overlap as filled,
        // where the odd-even rule would leave a hole.
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path.simplified());
    } else if (shape == QLatin1String("L")) {
        path.addRect(QRectF(6 * u, 4 * u, 2.4 * u, 16 * u));
        path.addRect(QRectF(6 * u, 17.6 * u, 16 * u - 4 * u, 2.4 * u));
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path.simplified());
    } else if (shape == QLatin1String("O")) {
        path.addEllipse(QPointF(12 * u, 12 * u), 9 * u, 9 * u);
        path.addEllipse(QPointF(12 * u, 12 * u), 7.8 * u, 7.8 * u);
        // Here the hole is wanted: a point inside the inner circle lies in both ellipses and stays
        // unfilled, which leaves a wall of 1.2 units, 24 pixels at the default side.
        path.setFillRule(Qt::OddEvenFill);
        painter.drawPath(path);
    }
    // The axes through the centroid, dashed.
    painter.setPen(QPen(QColor(200, 60, 60), std::max(1.0, u / 8), Qt::DashDotLine));
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = shape == QLatin1String("U")   ? QPointF(10.3 * u, 12 * u)
                           : shape == QLatin1String("L") ? QPointF(8.9 * u, 15.1 * u)
                                                          : QPointF(12 * u, 12 * u);
    painter.drawLine(QPointF(centre.x(), u), QPointF(centre.x(), 23 * u));
    painter.drawLine(QPointF(u, centre.y()), QPointF(23 * u, centre.y()));
    // Ended before the return so that no active painter still refers to the image handed out.
    painter.end();
    return image;
}

bool fillDemoSection(const QString& folder, QString& error)
{
    // mkpath also succeeds when the folder is already there, so filling a section again passes
    // this step.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    for (const DemoProfile& profile : kProfiles) {
        const QString base = QDir::cleanPath(folder) + '/' + QString::fromLatin1(profile.name);
        // The picture first: a program that lists the folder meanwhile finds the profile whole.
        if (profile.shape && !writeIfMissing(base + ".png", pngOf(drawProfilePicture(QString::fromLatin1(profile.shape))), error))
            return false;
        if (!writeIfMissing(base + ".dsd", QByteArray(profile.data), error)) return false;
    }
    return true;
}

bool installDemoProgram(QString& error)
{
    const QString bin = suite::suiteRoot() + "/bin";
    if (!QDir().mkpath(bin)) {
        error = QStringLiteral("cannot create %1").arg(bin);
        return false;
    }
    const QString script = bin + "/sektora";
    // Must be asked before the write, after which the script exists in either case. Only a script
    // created by this call gets the execute rights below; one that was there keeps its own.
    const bool made = !QFileInfo::exists(script);
    if (!writeIfMissing(script, QByteArray(kScript), error)) return false;
    if (made)
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The script copies these two sample files for each new profile. Without the .dsd it writes a
    // two-line profile of its own, and without the picture the profile has no preview.
    if (!writeIfMissing(bin + "/sektora-sample.dsd", "[Profil]\nName=NEU\nReihe=HEA\nh=190\nb=200\ntw=6.5\ntf=10\n", error))
        return false;
    return writeIfMissing(bin + "/sektora-sample.png", pngOf(drawProfilePicture(QStringLiteral("I"))), error);
}

} // namespace sektora
