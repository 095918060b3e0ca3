#pragma once
// Checks of a written PDF through poppler's tools (poppler-utils): its text as laid out, the
// words that overlap on a page, its fonts and its pages. Pixel comparisons are not used: they
// break with every font update.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace testsupport {

inline QString runPoppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}



// The pages' text as pdftotext -layout gives it, one entry per page, blank lines and trailing
// blanks dropped; runs of blanks become one " | " between columns.
inline QList<QStringList> pdfPages(const QString& file)
{
    QList<QStringList> pages;
    const QString text = runPoppler("pdftotext", {"-layout", file, "-"});
    for (const QString& page : text.split('\f')) {
        QStringList lines;
        for (QString line : page.split('\n')) {
            line = line.trimmed();
            if (line.isEmpty()) continue;
            static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
            lines.append(line.replace(gap, QStringLiteral(" | ")));
        }
        if (!lines.isEmpty()) pages.append(lines);
    }
    return pages;
}

// Every pair of words on a page whose boxes overlap ("page 1: 'a' overlaps 'b'").
inline QStringList pdfOverlaps(const QString& file)
{
    QStringList found;
    const QString xml = runPoppler("pdftotext", {"-bbox", file, "-"});
    static const QRegularExpression pageRe(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRe(
        QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)<"));
    int n = 0;
    for (auto pages = pageRe.globalMatch(xml); pages.hasNext();) {
        ++n;
        struct Word {
            double x0, y0, x1, y1;
            QString text;
        };
        QList<Word> words;
        const QString page = pages.next().captured(1);
        for (auto it = wordRe.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), m.captured(5)});
        }
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const Word& a = words[i];
                const Word& b = words[j];
                if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5 && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5)
                    found.append(QStringLiteral("page %1: '%2' overlaps '%3'").arg(n).arg(a.text, b.text));
            }
    }
    return found;
}

// The font lines of pdffonts that are not embedded (empty: every font is).
inline QStringList pdfFontsNotEmbedded(const QString& file, int* fontCount = nullptr)
{
    QStringList bad;
    int count = 0;
    const QStringList lines = runPoppler("pdffonts", {file}).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(' ', Qt::SkipEmptyParts);
        if (cols.size() < 5) continue;
        ++count;
        // name type encoding... emb sub uni object ID: "emb" is the fifth field from the end.
        if (cols.value(cols.size() - 5) != "yes") bad.append(lines[i]);
    }
    if (fontCount) *fontCount = count;
    return bad;
}

inline int pdfPageCount(const QString& file)
{
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(runPoppler("pdfinfo", {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace testsupport
