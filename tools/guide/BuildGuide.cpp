// dossier-guide SOURCE OUTPUT: builds the user guide. Each SOURCE/*.md page becomes OUTPUT/NAME.html
// through QTextDocument's Markdown reader and HTML writer, inside the guide's frame (style sheet,
// title, links to the contents); "guide.css" and the pictures of SOURCE/images are copied. A
// heading "## Text {#id}" gets the anchor id, and OUTPUT/topics/NAME.id.html is made for it: a
// page that leads on to NAME.html#id, since desktop launchers drop the anchor of a file address.
// Links to "other.md#id" become "other.html#id". A link to a page or anchor that does not exist
// fails the build. A translation of the guide (SOURCE/en) has a frame of its own and takes the
// style sheet and the pictures of the folder above when it has none; its topic pages speak the
// frame's language.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdio>

namespace {

struct Page {
    QString name;
    QString title;
    QString markdown;
    QStringList anchors;   // in the order of their headings
};

void fail(const QString& text)
{
    std::fprintf(stderr, "dossier-guide: %s\n", qPrintable(text));
    std::exit(1);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("cannot read " + path);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        fail("cannot write " + path);
}

// Takes the " {#id}" off heading lines and notes the ids in heading order ("" for a heading
// without one), so that they can be set on the document's heading blocks.
Page readPage(const QString& path)
{
    Page page;
    page.name = QFileInfo(path).completeBaseName();
    static const QRegularExpression heading(R"(^(#{1,6})\s+(.*?)(?:\s+\{#([A-Za-z0-9_-]+)\})?\s*$)");
    QStringList lines = QString::fromUtf8(readFile(path)).split('\n');
    bool fenced = false;
    for (QString& line : lines) {
        if (line.startsWith("```")) fenced = !fenced;
        if (fenced) continue;
        const QRegularExpressionMatch m = heading.match(line);
        if (!m.hasMatch()) continue;
        if (page.title.isEmpty() && m.captured(1) == "#") page.title = m.captured(2);
        page.anchors.append(m.captured(3));
        line = m.captured(1) + ' ' + m.captured(2);
    }
    if (page.title.isEmpty()) fail(path + " has no title (a first-level heading)");
    page.markdown = lines.join('\n');
    return page;
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString bodyOf(const QString& html)
{
    const int open = html.indexOf("<body");
    const int start = open < 0 ? -1 : html.indexOf('>', open);
    const int end = html.lastIndexOf("</body>");
    if (start < 0 || end < start) fail("unexpected HTML from the Markdown reader");
    return html.mid(start + 1, end - start - 1);
}

} // namespace

// Only what stops the build is worth a line in its output (not Qt's notes on the environment).
static void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "dossier-guide: %s\n", qPrintable(text));
}

int main(int argc, char* argv[])
{
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) fail("usage: dossier-guide SOURCE OUTPUT");
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(output + "/topics")) fail("cannot make " + output);

    QList<Page> pages;
    for (const QString& file : source.entryList({"*.md"}, QDir::Files, QDir::Name))
        pages.append(readPage(source.filePath(file)));
    QHash<QString, QSet<QString>> anchorsOf;
    for (const Page& page : pages) {
        QSet<QString>& set = anchorsOf[page.name];
        for (const QString& a : page.anchors)
            if (!a.isEmpty() && !set.contains(a))
                set.insert(a);
            else if (!a.isEmpty())
                fail(QString("%1.md: anchor %2 twice").arg(page.name, a));
    }
    if (!anchorsOf.contains("index")) fail("no index.md");
    const QString indexTitle = [&] {
        for (const Page& p : pages)
            if (p.name == "index") return p.title;
        return QString();
    }();

    static const QRegularExpression mdLink(R"re(href="([A-Za-z0-9_-]+)\.md((?:#[A-Za-z0-9_-]+)?)")re");
    const QByteArray frame = readFile(source.filePath("frame.html"));
    static const QRegularExpression frameLanguage(R"re(<html lang="([A-Za-z-]+)")re");
    const QString language = frameLanguage.match(QString::fromUtf8(frame)).captured(1);
    for (const Page& page : pages) {
        QTextDocument doc;
        doc.setMarkdown(page.markdown);
        int heading = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            // Links: only pages and anchors of the guide, or addresses outside it.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (href.isEmpty() || href.contains("://") || href.startsWith("mailto:")) continue;
                const QString target = href.section('#', 0, 0);
                const QString anchor = href.section('#', 1);
                const QString name = target.isEmpty() ? page.name : target.chopped(target.endsWith(".md") ? 3 : 0);
                if (!target.isEmpty() && !target.endsWith(".md"))
                    fail(QString("%1.md: link %2 is no page of the guide").arg(page.name, href));
                if (!anchorsOf.contains(name)) fail(QString("%1.md: link to a missing page %2").arg(page.name, href));
                if (!anchor.isEmpty() && !anchorsOf[name].contains(anchor))
                    fail(QString("%1.md: link to a missing anchor %2").arg(page.name, href));
            }
            if (block.blockFormat().headingLevel() == 0) continue;
            const QString id = page.anchors.value(heading++);
            if (id.isEmpty()) continue;
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorNames({id});
            cursor.mergeCharFormat(format);
        }
        if (heading != page.anchors.size()) fail(page.name + ".md: headings read differently than written");

        QString body = bodyOf(doc.toHtml());
        body.replace(mdLink, R"re(href="\1.html\2")re");
        QString html = QString::fromUtf8(frame);
        html.replace("{{title}}", escaped(page.title));
        html.replace("{{guide}}", escaped(indexTitle));
        html.replace("{{body}}", body);
        writeFile(output + '/' + page.name + ".html", html.toUtf8());

        for (const QString& id : page.anchors) {
            if (id.isEmpty()) continue;
            const QString target = QString("../%1.html#%2").arg(page.name, id);
            const QString stub = QString("<!DOCTYPE html>\n<html lang=\"%3\"><head><meta charset=\"utf-8\">"
                                         "<meta http-equiv=\"refresh\" content=\"0; url=%1\"><title>%2</title></head>"
                                         "<body><a href=\"%1\">%2</a></body></html>\n")
                                     .arg(target, escaped(page.title), language.isEmpty() ? QStringLiteral("ru") : language);
            writeFile(QString("%1/topics/%2.%3.html").arg(output, page.name, id), stub.toUtf8());
        }
    }
    const QString css = QFileInfo::exists(source.filePath("guide.css")) ? source.filePath("guide.css")
                                                                      : source.filePath("../guide.css");
    writeFile(output + "/guide.css", readFile(css));
    // A translation shows the pictures of the guide above it unless it has its own.
    const QDir images(QFileInfo::exists(source.filePath("images")) || !QFileInfo::exists(source.filePath("../images"))
                          ? source.filePath("images")
                          : source.filePath("../images"));
    if (images.exists()) {
        QDir().mkpath(output + "/images");
        for (const QString& file : images.entryList(QDir::Files))
            writeFile(output + "/images/" + file, readFile(images.filePath(file)));
    }
    return 0;
}
